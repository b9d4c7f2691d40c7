#!/usr/bin/env python3
"""What the benchmarks read from a release: each file's download and which
downloads are packed folders, from the release's own manifest, so a change to
the sample release reaches every script that fetches it.

  release.py packed MANIFEST   the packed folders, one a line
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import make_sample_release as msr  # noqa: E402


def newest(manifest):
    """path -> the newest record of each file the release holds."""
    out = {}
    for path, recs in msr.read_manifest_file(manifest).items():
        if recs[-1]["md5"] != "GONE":
            out[path] = recs[-1]
    return out


def download_of(rec):
    """The download name that brings the file of rec, as the release serves it."""
    path, packaging = rec["path"], rec["packaging"]
    if packaging == msr.PACK_FOLDER:
        return path[:path.rfind("/")] + ".zip"
    if packaging == msr.PACK_ZIP:
        return path + ".zip"
    if packaging == msr.PACK_7Z:
        return path + ".7z"
    return path


def packed_folders(files):
    """The packed folders among newest(...)'s files."""
    return sorted({r["path"][:r["path"].rfind("/")] for r in files.values()
                   if r["packaging"] == msr.PACK_FOLDER})


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "packed":
        sys.exit(__doc__)
    for folder in packed_folders(newest(sys.argv[2])):
        print(folder)
