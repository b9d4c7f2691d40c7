#!/usr/bin/env python3
"""The script side's plan for a list of downloads (one per line on standard
input) or, with --paths, of installed files whose downloads are wanted:
  OUT.aria2  aria2c input: each URL with the file it is saved as
  OUT.curl.N the same as up to --curls (8) curl configurations, one a process, named
             NUL-separated in OUT.curls
  OUT.unzip  NUL-separated pairs for xargs: zips (unzip's own wildcard, one
             per folder) and the folder they unpack into
  OUT.limit  ZIP<TAB>FOLDER lines for unpack_limit, on the served zips
A packed folder's zip is saved apart and unpacks into the folder itself; the
release's manifest (in --served) says which downloads those are."""
import argparse
import os
import sys
import urllib.parse

import release

ap = argparse.ArgumentParser()
ap.add_argument("--base", required=True, help="URL of the release folder")
ap.add_argument("--served", required=True, help="the release folder on disk")
ap.add_argument("--fetched", required=True, help="where aria2c saves")
ap.add_argument("--dest", required=True, help="the installation folder")
ap.add_argument("--paths", action="store_true", help="input lines are installed files")
ap.add_argument("--curls", type=int, default=8, help="curl processes")
ap.add_argument("--out", required=True)
args = ap.parse_args()

files = release.newest(os.path.join(args.served, "directory.txt.zip"))
packed = set(release.packed_folders(files))
downloads = []
for line in sys.stdin.read().splitlines():
    if not line:
        continue
    if args.paths:
        line = release.download_of(files[line])
    if line not in downloads:
        downloads.append(line)

folders = {}
curl = {}
with open(args.out + ".aria2", "w") as aria, open(args.out + ".limit", "w") as limit:
    for n, rel in enumerate(downloads):
        stem = rel[:-4]
        saved = ("_packed/" + rel) if stem in packed else rel
        url = "%s/%s" % (args.base, urllib.parse.quote(rel))
        aria.write("%s\n  out=%s\n" % (url, saved))
        part = "%s.curl.%d" % (args.out, n * args.curls // len(downloads))
        if part not in curl:
            curl[part] = open(part, "w")
        curl[part].write('url = "%s"\noutput = "%s"\n' % (
            url, os.path.join(args.fetched, saved)))
        folder = stem if stem in packed else os.path.dirname(rel)
        limit.write("%s/%s\t%s\n" % (args.served, rel, folder))
        pattern = os.path.join(args.fetched, saved if stem in packed else os.path.join(folder, "*.zip"))
        folders[pattern] = os.path.join(args.dest, folder)
for f in curl.values():
    f.close()
with open(args.out + ".curls", "w") as parts:
    parts.write("".join(name + "\0" for name in curl))
with open(args.out + ".unzip", "w") as unzip:
    for pattern, dest in folders.items():
        unzip.write("%s\0%s\0" % (pattern, dest))
