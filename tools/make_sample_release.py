#!/usr/bin/env python3
"""Sample-release builder: turns a source tree into what the download servers
(and a disc) hold, so the installer can be run and tested against a loopback
mirror. Python 3 standard library only; independent of the C++ code.

  make_sample_release.py --source TREE --out SERVED [options]
  make_sample_release.py --generate TREE --seed 1 --files 300 --out SERVED

Writes, under SERVED:
  _lookup_10_/server_list_10.txt      the server list (type SERVERS, 1000)
  _lookup_10_/server_list_cdn.txt     the same, for installs through the URL service
  <release>/directory.txt.zip         the manifest (type INSTALLER, 1004 or 1000)
  <release>/<download name>           every file, packed as its entry says
and with --disc DISC a disc folder: DISC/dvd_version.txt and DISC/<release>/...

Download names follow the packaging bits: 0x00 the path itself, 0x40 the path
+ ".zip" (the file alone), 0xC0 the folder without its final '/' + ".zip"
(every file of a packed folder). Zip entries are named by the file's last
path component and carry its Unix mode and modification time; a symbolic link
is an entry of mode 0120777 whose data is the link's target text. See
docs/test-mirror.md for every option.
"""

import argparse
import fnmatch
import hashlib
import io
import os
import random
import shutil
import stat
import sys
import time
import zipfile

PACK_RAW, PACK_ZIP, PACK_7Z, PACK_FOLDER = 0x00, 0x40, 0x80, 0xC0
SCENERY_PARTS = 0x30
# A path holding one of these is scenery; format 1000 infers the same.
SCENERY_MARKERS = ("Global Scenery/", "/-global overlays-/", "/-global terrain-/",
                   "/default scenery/DSF 820")
# The simulator's files that only a full installation holds (part bit 0x20:
# a demo leaves them out); start-up counts this folder to tell a demo.
GLOBAL_PART = 0x20
GLOBAL_PART_FOLDERS = ("Resources/bitmaps/earth orbit textures/",)
LOOKUP_PATH = "_lookup_10_/server_list_10.txt"
# the same list, fetched by installs through the download-URL service
CDN_LOOKUP_PATH = "_lookup_10_/server_list_cdn.txt"
MANIFEST_ZIP = "directory.txt.zip"


class BuildError(Exception):
    pass


# ---------------------------------------------------------------- tile names

def find_sector(path):
    """(longitude cell, latitude cell) of a tile name such as '+47-123.dsf'
    in the last path component, or None when it is not one."""
    cut = path.rfind("/", 0, len(path) - 1) if path.endswith("/") else path.rfind("/")
    name = path[cut + 1:] if cut >= 0 else path
    if len(name) < 7:
        return None
    lat, lon = name[0:3], name[3:7]
    def digits(text):   # ASCII only: str.isdigit() also takes other scripts' digits
        return all(c in "0123456789" for c in text)
    if lat[0] not in "+-" or not digits(lat[1:]) or lon[0] not in "+-" or not digits(lon[1:]):
        return None
    lat_cell = int((int(lat) + 90) / 10)     # truncating, as C does
    lon_cell = int((int(lon) + 180) / 10)
    if not (0 <= lat_cell <= 17 and 0 <= lon_cell <= 35):
        return None
    return lon_cell, lat_cell


def is_scenery_path(path):
    return any(m in path for m in SCENERY_MARKERS)


# ---------------------------------------------------------------- the tree

class Entry:
    """One file of the release: its newest version and the older ones."""

    def __init__(self, path):
        self.path = path
        self.kind = None        # "file", "link", or None for a gone file
        self.full = None        # source path on disk
        self.mode = 0
        self.mtime = 0
        self.size = 0
        self.md5 = "GONE"
        self.link_target = b""
        self.packaging = PACK_ZIP
        self.csize = 0.0
        self.history = []       # older versions, as parsed manifest records
        self.version = 1

    @property
    def folder(self):
        return self.path[:self.path.rfind("/") + 1]

    @property
    def name(self):
        return self.path[self.path.rfind("/") + 1:]

    def download_name(self):
        if self.packaging == PACK_FOLDER:
            return self.folder[:-1] + ".zip"
        if self.packaging == PACK_ZIP:
            return self.path + ".zip"
        if self.packaging == PACK_7Z:
            return self.path + ".7z"
        return self.path

    def data(self):
        if self.kind == "link":
            return self.link_target
        with open(self.full, "rb") as f:
            return f.read()


def check_path(path):
    if any(c in path for c in "\r\n\0"):
        raise BuildError("a manifest line cannot hold the path %r" % path)
    if path[0] in " \t":
        raise BuildError("a manifest path cannot begin with a blank: %r" % path)
    if len(path.rsplit("/", 1)[-1].encode()) > 255:
        raise BuildError("file name longer than 255 bytes: %r" % path)


def scan_tree(root):
    """Every file and symbolic link under root, by relative path."""
    entries = {}
    root = os.path.abspath(root)
    for folder, dirs, files in os.walk(root):
        names = list(files) + [d for d in dirs if os.path.islink(os.path.join(folder, d))]
        for name in names:
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            check_path(rel)
            st = os.lstat(full)
            e = Entry(rel)
            e.full = full
            e.mode = stat.S_IMODE(st.st_mode) | stat.S_IFMT(st.st_mode)
            e.mtime = int(st.st_mtime)
            if stat.S_ISLNK(st.st_mode):
                e.kind = "link"
                e.link_target = os.fsencode(os.readlink(full))
                e.size = len(e.link_target)
                e.md5 = hashlib.md5(e.link_target).hexdigest()
            elif stat.S_ISREG(st.st_mode):
                e.kind = "file"
                e.size = st.st_size
                h = hashlib.md5()
                with open(full, "rb") as f:
                    for block in iter(lambda: f.read(1 << 20), b""):
                        h.update(block)
                e.md5 = h.hexdigest()
            else:
                raise BuildError("not a file or a link: %s" % rel)
            entries[rel] = e
    for e in entries.values():
        # The installer sets a link's time through the link, onto its target:
        # give the entry the target's own time so installing it changes nothing.
        if e.kind == "link":
            target = os.path.realpath(e.full)
            if target.startswith(root + os.sep) and os.path.isfile(target):
                e.mtime = int(os.stat(target).st_mtime)
    return entries


def manifest_order(path):
    # The files of one folder stay together, so a packed folder's entries are
    # consecutive and one download brings them all.
    return (path[:path.rfind("/") + 1].encode(), path.encode())


# ---------------------------------------------------------------- manifest

def parse_manifest(text):
    """Versions of an existing manifest (1000 or 1004) by full path, in order."""
    lines = text.lstrip("\ufeff").splitlines()
    if len(lines) < 3 or lines[0][:1] not in ("I", "A"):
        raise BuildError("not a manifest")
    fmt = int(lines[1].split()[0])
    if fmt not in (1000, 1004) or lines[2].split()[:1] != ["INSTALLER"]:
        raise BuildError("not an INSTALLER manifest of version 1000 or 1004")
    prefix, out = "", {}
    for line in lines[3:]:
        words = line.lstrip(" \t").split(" ")
        if words[0] == "DIR" and len(words) > 1:
            prefix = line.lstrip(" \t")[4:]
            continue
        if words[0] != "FILE":
            continue
        ops = [w for w in line.lstrip(" \t")[5:].split(" ")]
        n = 6 if fmt == 1000 else 9
        fields, rest = [], ops
        while len(fields) < n and rest:
            w = rest.pop(0)
            if w != "":
                fields.append(w)
        path = prefix + " ".join(rest).lstrip(" \t")
        if fmt == 1004:
            flags = int(fields[0])
            rec = dict(target=flags & 3, marker=(flags >> 3) & 1, parts=flags & 0x30,
                       packaging=flags & 0xC0, version=int(fields[1]),
                       cells=[int(x) for x in fields[2:6]], csize=float(fields[6]),
                       isize=float(fields[7]), md5=fields[8], path=path)
        else:
            rec = dict(target=max(0, min(3, int(fields[1]))), marker=0, parts=0,
                       packaging=PACK_ZIP, version=int(fields[2]), cells=[0, 0, 0, 0],
                       csize=float(fields[3]), isize=float(fields[4]), md5=fields[5], path=path)
            if is_scenery_path(path):
                cell = find_sector(path)
                rec.update(parts=SCENERY_PARTS, packaging=PACK_RAW, marker=1 if cell else 0,
                           cells=[cell[0], cell[1], cell[0], cell[1]] if cell else [0, 0, 0, 0])
        out.setdefault(path, []).append(rec)
    return out


def read_manifest_file(path):
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            return parse_manifest(z.read("directory.txt").decode("utf-8", "surrogateescape"))
    with open(path, "rb") as f:
        return parse_manifest(f.read().decode("utf-8", "surrogateescape"))


def newest_record(e, target):
    cells = [0, 0, 0, 0]
    marker, parts = 0, 0
    if is_scenery_path(e.path):
        parts = SCENERY_PARTS
        cell = find_sector(e.path)
        if cell:
            marker, cells = 1, [cell[0], cell[1], cell[0], cell[1]]
    elif e.path.startswith(GLOBAL_PART_FOLDERS):
        parts = GLOBAL_PART
    return dict(target=target, marker=marker, parts=parts, packaging=e.packaging,
                version=e.version, cells=cells, csize=e.csize / 1000.0,
                isize=e.size / 1000.0 if e.kind else 0.0, md5=e.md5, path=e.path)


def file_line(rec, fmt):
    if fmt == 1000:
        return "FILE 0 %d %d %.3f %.3f %s %s" % (rec["target"], rec["version"], rec["csize"],
                                                 rec["isize"], rec["md5"], rec["path"])
    flags = (rec["target"] & 3) | (rec["marker"] << 3) | rec["parts"] | rec["packaging"]
    return "FILE %d %d %d %d %d %d %.3f %.3f %s %s" % (
        flags, rec["version"], *rec["cells"], rec["csize"], rec["isize"], rec["md5"], rec["path"])


def manifest_text(entries, fmt, target, disc=False):
    lines = ["I", "%d version" % fmt, "INSTALLER"]
    if disc:
        lines.append("DISK 0")
    for e in entries:
        for rec in e.history:
            lines.append(file_line(rec, fmt))
        lines.append(file_line(newest_record(e, target), fmt))
    return ("\n".join(lines) + "\n").encode("utf-8", "surrogateescape")


# ---------------------------------------------------------------- zips

def zip_date(mtime):
    t = time.localtime(max(mtime, 315532800))[:6]      # zip dates start in 1980
    return t if t[0] >= 1980 else (1980, 1, 1, 0, 0, 0)


def zip_info(name, mode, mtime):
    zi = zipfile.ZipInfo(name, zip_date(mtime))
    zi.create_system = 3                 # Unix: the mode sits in the high half
    zi.external_attr = (mode & 0xFFFF) << 16
    zi.compress_type = zipfile.ZIP_DEFLATED
    return zi


def add_entry(z, e):
    if e.kind == "link":
        zi = zip_info(e.name, stat.S_IFLNK | 0o777, e.mtime)
        zi.compress_type = zipfile.ZIP_STORED
        z.writestr(zi, e.link_target)
    else:
        with open(e.full, "rb") as src, z.open(zip_info(e.name, e.mode, e.mtime), "w") as dst:
            shutil.copyfileobj(src, dst, 1 << 20)
    return z.getinfo(e.name).compress_size


def write_downloads(entries, release_dir):
    """Writes every download of the newest versions; sets compressed sizes."""
    groups = {}
    for e in entries:
        if e.kind is not None:
            groups.setdefault(e.download_name(), []).append(e)
    total = 0
    for name, group in groups.items():
        dest = os.path.join(release_dir, name)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        if group[0].packaging == PACK_RAW:
            shutil.copyfile(group[0].full, dest)
            group[0].csize = group[0].size
        else:
            with zipfile.ZipFile(dest, "w") as z:
                for e in group:
                    e.csize = add_entry(z, e)
            if len(group) == 1:
                group[0].csize = os.path.getsize(dest)
        total += os.path.getsize(dest)
    return len(groups), total


def write_manifest_zip(dest, text, mtime):
    zi = zip_info("directory.txt", stat.S_IFREG | 0o644, mtime)
    with zipfile.ZipFile(dest, "w") as z:
        z.writestr(zi, text)


# ---------------------------------------------------------------- packaging

def choose_packaging(entries, fmt, packed, raw_globs):
    packed = {p.strip("/") + "/" for p in packed}
    for e in entries:
        if e.kind is None:
            continue
        if fmt == 1000:
            # Format 1000 has no packaging field: the reader infers it.
            e.packaging = PACK_RAW if is_scenery_path(e.path) else PACK_ZIP
        elif e.folder in packed:
            e.packaging = PACK_FOLDER
        elif any(fnmatch.fnmatchcase(e.path, g) for g in raw_globs):
            e.packaging = PACK_RAW
        else:
            e.packaging = PACK_ZIP
        if e.kind == "link" and e.packaging == PACK_RAW:
            raise BuildError("a symbolic link cannot be served raw: %s" % e.path)
    seen = {}
    for e in entries:
        if e.kind is None:
            continue
        name = e.download_name()
        other = seen.setdefault(name, e)
        if other is not e and not (e.packaging == PACK_FOLDER and other.packaging == PACK_FOLDER):
            raise BuildError("two files download as %s: %s and %s" % (name, other.path, e.path))
        if name == MANIFEST_ZIP:
            raise BuildError("the download name %s of %s is taken" % (name, e.path))


def merge_previous(entries, previous, gone):
    """Carries the older versions of a previous manifest over; files that left
    the tree get a newest version whose checksum is GONE."""
    for path, recs in previous.items():
        e = entries.get(path)
        if e is None:
            last = recs[-1]
            e = entries[path] = Entry(path)
            e.history = list(recs)
            if last["md5"] != "GONE":
                e.packaging = last["packaging"]
                e.version = last["version"] + 1
            else:
                e.history.pop()
                e.packaging, e.version = last["packaging"], last["version"]
            continue
        last = recs[-1]
        if last["md5"] == e.md5:
            e.history, e.version = list(recs[:-1]), last["version"]
        else:
            e.history, e.version = list(recs), last["version"] + 1
    for path in gone:
        check_path(path)
        e = entries.get(path)
        if e is not None and e.kind is not None:
            raise BuildError("--gone names a file that is in the tree: %s" % path)
        if e is None:
            entries[path] = Entry(path)


# ---------------------------------------------------------------- server list, disc

def parse_mirror(text):
    address, _, name = text.partition("=")
    host, slash, path = address.partition("/")
    if not host:
        raise BuildError("--mirror wants HOST[:PORT]/PATH, got %r" % text)
    path = "/" + path if slash else "/"
    if not path.endswith("/"):
        path += "/"
    return host, path, name or "Mirror %s" % host


def server_list_text(release, version, mirrors):
    lines = ["I", "1000 version", "SERVERS",
             "FINAL " + release, "FINAL_VERSION %d" % version,
             "BETA " + release, "BETA_VERSION %d" % version,
             "DEMO " + release, "DEMO_VERSION %d" % version]
    for host, path, name in mirrors:
        lines += ["SERVER " + host, path, name]
    lines.append("ENDOFLIST")
    return "\n".join(lines) + "\n"


def write_server_lists(args):
    """The server list where --server-list says, else both lookup lists under --out."""
    text = server_list_text(args.release, args.release_version, args.mirrors)
    if args.server_list:
        write_text(args.server_list, text)
        return
    for lookup in (LOOKUP_PATH, CDN_LOOKUP_PATH):
        write_text(os.path.join(args.out, lookup), text)


def write_text(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def copy_release(src_dir, dest_dir):
    for folder, _, files in os.walk(src_dir):
        rel = os.path.relpath(folder, src_dir)
        os.makedirs(os.path.join(dest_dir, rel), exist_ok=True)
        for name in files:
            if not (rel == "." and name == MANIFEST_ZIP):
                shutil.copyfile(os.path.join(folder, name), os.path.join(dest_dir, rel, name))


# ---------------------------------------------------------------- generator

WORDS = ("runway taxiway beacon glide slope flaps trim rudder aileron elevator "
         "altimeter heading vector approach tower ground metar cloud ceiling "
         "visibility pitot static mixture throttle propeller").split()
FOLDERS = ["Resources/default data", "Resources/plugins", "Resources/plugins/sample plugin",
           "Aircraft/Sample Plane", "Aircraft/Sample Plane/objects",
           "Aircraft/Sample Plane/liveries/Blue", "Custom Data", "Resources/sounds"]
EXTS = [".txt", ".dat", ".obj", ".cfg", ".bin", ".wav"]
PACKED_FOLDER = "Resources/packed shaders"
# What start-up looks for in an installation: at least 50 entries here (fewer
# is a demo), and the folders that make a folder an installation.
ORBIT_FOLDER = "Resources/bitmaps/earth orbit textures"
ORBIT_TEXTURES = 50
INSTALLATION_FILES = ("Airfoils/README.txt", "Instructions/README.txt")


SAMPLE_SIMULATOR = b"""#!/bin/sh
# The sample release's simulator: it only shows that it was started.
here="$(cd "$(dirname "$0")" && pwd)"
line="Halden sample simulator started in $here$([ $# -gt 0 ] && echo " with: $*")"
echo "$line"
mkdir -p "$here/Output" && echo "$(date '+%Y-%m-%d %H:%M:%S') $line" >>"$here/Output/sample simulator.log"
"""


def even_local_time(rng):
    # Even seconds (zip dates have 2-second steps) in the middle of a local
    # day, away from daylight-saving switches, so times survive exactly.
    t = (rng.randrange(2015, 2024), rng.randrange(1, 13), rng.randrange(1, 29),
         rng.randrange(6, 22), rng.randrange(60), rng.randrange(0, 60, 2), 0, 0, -1)
    return int(time.mktime(t))


def random_bytes(rng, size):
    if rng.random() < 0.5:
        return rng.randbytes(size)
    out, n = [], 0
    while n < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randrange(3, 12))) + "\n"
        out.append(line)
        n += len(line)
    return "".join(out).encode()[:size]


def generate_tree(root, seed, files, cells, mean_size, size_range=None):
    if os.path.exists(root) and os.listdir(root):
        raise BuildError("--generate wants a new or empty folder: %s" % root)
    rng = random.Random(seed)
    made = []

    def put(rel, data, mode=0o644):
        full = os.path.join(root, rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
        os.chmod(full, mode)
        made.append(full)

    def size():
        if size_range:
            return rng.randint(*size_range)
        return min(int(rng.expovariate(1.0 / max(1, mean_size))), 20 * mean_size)

    put("README.txt", b"Sample release made by make_sample_release.py, seed %d.\n" % seed)
    # the simulator's stand-in: a script that starts and says so, on its
    # standard output and in the installation's Output folder; the random
    # bytes it once was are still drawn, so every other file stays as it was
    random_bytes(rng, size())
    put("Halden-x86_64", SAMPLE_SIMULATOR, 0o755)
    put("Resources/empty file.txt", b"")
    os.symlink("../README.txt", os.path.join(root, "Resources/current readme.txt"))
    for i in range(min(6, max(2, files // 50))):
        put("%s/shader_%02d.glsl" % (PACKED_FOLDER, i), random_bytes(rng, size()),
            0o755 if i == 0 else 0o644)
    all_cells = [(i, j) for i in range(36) for j in range(18)]
    for n, (i, j) in enumerate(rng.sample(all_cells, min(cells, len(all_cells)))):
        lat, lon = -90 + 10 * j, -180 + 10 * i
        folder = "Global Scenery/Pack %d/Earth nav data/%+03d%+04d" % (n % 2 + 1, lat, lon)
        for _ in range(rng.randrange(1, 3)):
            tile = "%+03d%+04d.dsf" % (lat + rng.randrange(10), lon + rng.randrange(10))
            put(folder + "/" + tile, rng.randbytes(size()))
    # modes an install reproduces: it never leaves a file its owner cannot
    # write, nor one that others can
    modes = [0o644] * 14 + [0o755] * 3 + [0o600, 0o600, 0o640]
    n = 0
    while len(made) + 1 < files:
        folder = rng.choice(FOLDERS)
        name = ("data %04d" if rng.random() < 0.2 else "file_%04d") % n + rng.choice(EXTS)
        put(folder + "/" + name, random_bytes(rng, size()), rng.choice(modes))
        n += 1
    for full in made:
        t = even_local_time(rng)
        os.utime(full, (t, t))
    t = even_local_time(rng)
    os.utime(os.path.join(root, "Resources/current readme.txt"), (t, t), follow_symlinks=False)
    # Besides the random files, from a generator of their own, so that the
    # random part of a seed's tree stays as it was; tiny, in one download.
    fixed = random.Random("installation %d" % seed)
    made.clear()
    for i in range(ORBIT_TEXTURES):
        put("%s/orbit_%02d.dds" % (ORBIT_FOLDER, i), b"earth orbit texture %02d\n" % i)
    for rel in INSTALLATION_FILES:
        put(rel, b"Sample release made by make_sample_release.py.\n")
    for full in made:
        t = even_local_time(fixed)
        os.utime(full, (t, t))
    return [PACKED_FOLDER, ORBIT_FOLDER]


# ---------------------------------------------------------------- main

def build(args):
    entries = scan_tree(args.source)
    if args.previous:
        merge_previous(entries, read_manifest_file(args.previous), args.gone)
    else:
        merge_previous(entries, {}, args.gone)
    ordered = [entries[p] for p in sorted(entries, key=manifest_order)]
    choose_packaging(ordered, args.format, args.packed, args.raw)
    for e in ordered:
        if e.kind is not None and args.file_version and not e.history:
            e.version = args.file_version

    stage = args.out or args.disc
    release_dir = os.path.join(stage, args.release)
    os.makedirs(release_dir, exist_ok=True)
    downloads, nbytes = write_downloads(ordered, release_dir)
    stamp = max([e.mtime for e in ordered if e.kind] or [0])
    if args.out:
        write_manifest_zip(os.path.join(release_dir, MANIFEST_ZIP),
                           manifest_text(ordered, args.format, args.target), stamp)
        write_server_lists(args)
    if args.disc:
        disc_release = os.path.join(args.disc, args.release)
        if args.out:
            copy_release(release_dir, disc_release)
        write_manifest_zip(os.path.join(disc_release, MANIFEST_ZIP),
                           manifest_text(ordered, args.format, args.target, disc=True), stamp)
        write_text(os.path.join(args.disc, "dvd_version.txt"),
                   "I\n1000 version\nDVD\nVERSION %s\nDisc 1 of 1\n" % args.release)
    if args.md5_list:
        write_text(args.md5_list, "".join("%s  %s\n" % (e.md5, e.path) for e in ordered
                                          if e.kind == "file"))
    print("release %s" % args.release)
    print("format %d" % args.format)
    print("files %d" % sum(1 for e in ordered if e.kind))
    print("gone %d" % sum(1 for e in ordered if e.kind is None))
    print("downloads %d" % downloads)
    print("bytes %d" % nbytes)
    if args.out:
        print("manifest %s" % os.path.join(release_dir, MANIFEST_ZIP))
        print("server_list %s" % (args.server_list or os.path.join(args.out, LOOKUP_PATH)))
    if args.disc:
        print("disc %s" % args.disc)


def main(argv=None):
    ap = argparse.ArgumentParser(description="Build a sample release (see docs/test-mirror.md).")
    ap.add_argument("--source", help="tree to release (default: the --generate folder)")
    ap.add_argument("--out", help="folder the mirror serves: server list, manifest, downloads")
    ap.add_argument("--disc", help="also write a disc folder with dvd_version.txt")
    ap.add_argument("--release", default="10.50r1", help="release name (folder on the servers)")
    ap.add_argument("--release-version", type=int, default=105001, help="FINAL/BETA/DEMO_VERSION")
    ap.add_argument("--format", type=int, choices=(1000, 1004), default=1004)
    ap.add_argument("--packed", action="append", default=[], metavar="FOLDER",
                    help="pack the files directly in FOLDER into one zip (0xC0)")
    ap.add_argument("--raw", action="append", default=[], metavar="GLOB",
                    help="serve files matching GLOB uncompressed (0x00)")
    ap.add_argument("--target", type=int, default=0, choices=range(4),
                    help="target system of every file (0: all)")
    ap.add_argument("--file-version", type=int, default=1, help="version number of new files")
    ap.add_argument("--previous", help="earlier directory.txt(.zip): keep its histories")
    ap.add_argument("--gone", action="append", default=[], metavar="PATH",
                    help="add PATH as a file the release no longer has")
    ap.add_argument("--mirror", action="append", default=[], metavar="HOST[:PORT]/PATH[=NAME]",
                    help="a SERVER entry of the server list (default 127.0.0.1/)")
    ap.add_argument("--server-list", help="where to write the server list")
    ap.add_argument("--server-list-only", action="store_true",
                    help="write only the server list, then stop")
    ap.add_argument("--md5-list", help="also write an md5sum -c list of the regular files")
    ap.add_argument("--generate", metavar="TREE", help="first make a random source tree here")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--files", type=int, default=300, help="files in the generated tree")
    ap.add_argument("--cells", type=int, default=4, help="scenery cells in the generated tree")
    ap.add_argument("--mean-size", type=int, default=4096, help="mean generated file size")
    ap.add_argument("--size-range", metavar="MIN:MAX",
                    help="generated file sizes evenly from MIN to MAX bytes instead")
    args = ap.parse_args(argv)

    try:
        args.mirrors = [parse_mirror(m) for m in (args.mirror or ["127.0.0.1/=Local mirror"])]
        if args.server_list_only:
            if not (args.server_list or args.out):
                ap.error("--server-list-only needs --server-list or --out")
            write_server_lists(args)
            return 0
        if args.generate:
            size_range = None
            if args.size_range:
                low, _, high = args.size_range.partition(":")
                size_range = (int(low), int(high))
                if not 0 <= size_range[0] <= size_range[1]:
                    ap.error("--size-range wants MIN:MAX with 0 <= MIN <= MAX")
            args.packed += generate_tree(args.generate, args.seed, args.files, args.cells,
                                         args.mean_size, size_range)
            args.source = args.source or args.generate
            print("generated %s" % args.generate)
        if not (args.out or args.disc):
            if args.generate:
                return 0
            ap.error("give --out and/or --disc")
        if not args.source or not os.path.isdir(args.source):
            ap.error("--source must name a folder")
        for folder in args.packed:
            if not os.path.isdir(os.path.join(args.source, folder)):
                ap.error("--packed %s is not a folder of the source" % folder)
        build(args)
    except (BuildError, OSError, ValueError, zipfile.BadZipFile) as e:
        sys.stderr.write("make_sample_release: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
