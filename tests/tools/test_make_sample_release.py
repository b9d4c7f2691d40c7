"""Tests of tools/make_sample_release.py: what it writes must unpack with the
standard tools and agree with md5sum, and its manifest lines must say what the
installer's readers expect."""

import hashlib
import importlib.util
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "tools", "make_sample_release.py")

module_spec = importlib.util.spec_from_file_location("make_sample_release", TOOL)
msr = importlib.util.module_from_spec(module_spec)
module_spec.loader.exec_module(msr)


def run_tool(*args, ok=True):
    out = subprocess.run([sys.executable, TOOL, *args], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, timeout=300)
    if ok:
        assert out.returncode == 0, out.stderr
    return out


def manifest_lines(zip_path):
    with zipfile.ZipFile(zip_path) as z:
        return z.read("directory.txt").decode().splitlines()


def file_lines(lines):
    """FILE lines of format 1004 as (flags, version, cells, md5, path)."""
    out = []
    for line in lines:
        if line.startswith("FILE "):
            w = line.split(" ", 10)
            out.append((int(w[1]), int(w[2]), tuple(int(x) for x in w[3:7]), w[9], w[10]))
    return out


def download_name(path, packaging):
    if packaging == 0xC0:
        return path[:path.rfind("/")] + ".zip"
    return path + ".zip" if packaging == 0x40 else path


class GeneratedReleaseTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="release-test-")
        cls.src = os.path.join(cls.tmp, "src")
        cls.out = os.path.join(cls.tmp, "out")
        cls.disc = os.path.join(cls.tmp, "disc")
        cls.result = run_tool("--generate", cls.src, "--seed", "7", "--files", "120",
                              "--cells", "5", "--out", cls.out, "--disc", cls.disc,
                              "--mirror", "127.0.0.1:8123/pub=Loopback").stdout
        cls.rel = os.path.join(cls.out, "10.50r1")
        cls.lines = manifest_lines(os.path.join(cls.rel, "directory.txt.zip"))
        cls.files = file_lines(cls.lines)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_tree_has_the_promised_kinds(self):
        # the 120 random files, then what start-up looks for in an installation
        paths = [f[4] for f in self.files]
        self.assertEqual(len(paths), 120 + 52)
        self.assertEqual(len(set(paths)), 120 + 52)
        self.assertTrue(os.path.islink(os.path.join(self.src, "Resources/current readme.txt")))
        self.assertEqual(sum(1 for f in self.files if f[0] & 0xC0 == 0xC0
                             and f[4].startswith("Resources/packed shaders/")), 2)
        cells = {f[2] for f in self.files if f[0] & 8}
        self.assertEqual(len(cells), 5)
        self.assertIn("files 172", self.result)
        orbit = [f for f in self.files if f[4].startswith("Resources/bitmaps/earth orbit textures/")]
        self.assertEqual(len(orbit), 50)
        self.assertTrue(all(f[0] & 0xF8 == 0xC0 | 0x20 for f in orbit))   # packed, global part, no cell
        for folder in ("Airfoils", "Instructions", "Resources"):
            self.assertTrue(os.path.isdir(os.path.join(self.src, folder)), folder)

    def test_the_simulator_starts_and_says_so(self):
        # unpacked from its download, as an installation holds it
        inst = os.path.join(self.tmp, "sim")
        os.makedirs(inst)
        name = [f for f in self.files if f[4] == "Halden-x86_64"]
        self.assertEqual(len(name), 1)
        zips = [os.path.join(d, n) for d, _, ns in os.walk(self.rel) for n in ns if n == "Halden-x86_64.zip"]
        self.assertEqual(len(zips), 1)
        subprocess.run(["unzip", "-q", zips[0], "-d", inst], check=True)
        sim = os.path.join(inst, "Halden-x86_64")
        self.assertTrue(os.stat(sim).st_mode & stat.S_IXUSR)
        out = subprocess.run([sim, "--fly"], stdout=subprocess.PIPE, text=True, check=True, timeout=30).stdout
        self.assertIn("Halden sample simulator started in " + inst + " with: --fly", out)
        with open(os.path.join(inst, "Output", "sample simulator.log")) as f:
            self.assertIn("started in " + inst, f.read())

    def test_every_download_passes_unzip_t(self):
        zips = [os.path.join(d, n) for d, _, ns in os.walk(self.out) for n in ns
                if n.endswith(".zip")]
        self.assertGreater(len(zips), 100)
        for z in zips:
            out = subprocess.run(["unzip", "-tq", z], stdout=subprocess.PIPE, text=True)
            self.assertEqual(out.returncode, 0, z + ": " + out.stdout)

    def test_manifest_checksums_agree_with_md5sum(self):
        regular = [f for f in self.files
                   if not os.path.islink(os.path.join(self.src, f[4]))]
        out = subprocess.run(["md5sum", "--", *[f[4] for f in regular]], cwd=self.src,
                             stdout=subprocess.PIPE, text=True, check=True).stdout
        sums = {line[34:]: line[:32] for line in out.splitlines()}
        for f in regular:
            self.assertEqual(f[3], sums[f[4]], f[4])
        link = [f for f in self.files if f[4] == "Resources/current readme.txt"][0]
        self.assertEqual(link[3], hashlib.md5(b"../README.txt").hexdigest())

    def test_unpacking_every_download_rebuilds_the_tree(self):
        # What the installer does, done with Info-ZIP's unzip: each file comes
        # from its download, by the entry named after its last component.
        dest = os.path.join(self.tmp, "installed")
        for flags, _, _, _, path in self.files:
            folder = os.path.join(dest, os.path.dirname(path))
            os.makedirs(folder, exist_ok=True)
            src = os.path.join(self.rel, download_name(path, flags & 0xC0))
            subprocess.run(["unzip", "-qo", src, os.path.basename(path), "-d", folder],
                           check=True)
        diff = subprocess.run(["diff", "-r", "--no-dereference", self.src, dest],
                              stdout=subprocess.PIPE, text=True)
        self.assertEqual(diff.returncode, 0, diff.stdout)
        for _, _, _, _, path in self.files:
            a = os.lstat(os.path.join(self.src, path))
            b = os.lstat(os.path.join(dest, path))
            self.assertEqual(stat.S_IFMT(a.st_mode), stat.S_IFMT(b.st_mode), path)
            if not stat.S_ISLNK(a.st_mode):
                self.assertEqual(stat.S_IMODE(a.st_mode), stat.S_IMODE(b.st_mode), path)
                self.assertEqual(int(a.st_mtime), int(b.st_mtime), path)

    def test_link_entry_carries_its_targets_time(self):
        # Setting a link's time reaches its target; the target must keep its own.
        with zipfile.ZipFile(os.path.join(self.rel, "Resources/current readme.txt.zip")) as z:
            info = z.getinfo("current readme.txt")
        self.assertEqual(info.external_attr >> 16, stat.S_IFLNK | 0o777)
        target_time = os.stat(os.path.join(self.src, "README.txt")).st_mtime
        self.assertEqual(info.date_time, time.localtime(target_time)[:6])

    def test_packed_folder_is_one_zip_named_after_the_folder(self):
        def in_folder(f):
            return f[0] & 0xC0 == 0xC0 and f[4].startswith("Resources/packed shaders/")
        packed = [f[4] for f in self.files if in_folder(f)]
        with zipfile.ZipFile(os.path.join(self.rel, "Resources/packed shaders.zip")) as z:
            self.assertEqual(z.namelist(), [p.rsplit("/", 1)[1] for p in packed])
            self.assertTrue(all(i.create_system == 3 for i in z.infolist()))
        idx = [i for i, f in enumerate(self.files) if in_folder(f)]
        self.assertEqual(idx, list(range(idx[0], idx[0] + len(idx))))   # consecutive

    def test_scenery_lines_carry_the_tile_cell(self):
        for flags, _, cells, _, path in self.files:
            if "Global Scenery/" not in path:
                orbit = path.startswith("Resources/bitmaps/earth orbit textures/")
                self.assertEqual(flags & 0x38, 0x20 if orbit else 0, path)
                continue
            lon, lat = msr.find_sector(path)
            self.assertEqual((flags & 0x38, cells), (0x38, (lon, lat, lon, lat)), path)
            tile = path.rsplit("/", 1)[1]
            folder = path.rsplit("/", 2)[1]
            self.assertEqual(msr.find_sector(folder + "/"), (lon, lat), path)
            self.assertTrue(tile.endswith(".dsf"))

    def test_server_list_and_disc_marker(self):
        for lookup in ("server_list_10.txt", "server_list_cdn.txt"):
            with open(os.path.join(self.out, "_lookup_10_", lookup)) as f:
                self.assertEqual(f.read(), "I\n1000 version\nSERVERS\nFINAL 10.50r1\n"
                                 "FINAL_VERSION 105001\nBETA 10.50r1\nBETA_VERSION 105001\n"
                                 "DEMO 10.50r1\nDEMO_VERSION 105001\n"
                                 "SERVER 127.0.0.1:8123\n/pub/\nLoopback\nENDOFLIST\n", lookup)
        with open(os.path.join(self.disc, "dvd_version.txt")) as f:
            self.assertEqual(f.read(), "I\n1000 version\nDVD\nVERSION 10.50r1\nDisc 1 of 1\n")
        disc_lines = manifest_lines(os.path.join(self.disc, "10.50r1", "directory.txt.zip"))
        self.assertEqual(disc_lines[:4], ["I", "1004 version", "INSTALLER", "DISK 0"])
        self.assertEqual(disc_lines[4:], self.lines[3:])
        for flags, _, _, _, path in self.files:
            self.assertTrue(os.path.isfile(os.path.join(
                self.disc, "10.50r1", download_name(path, flags & 0xC0))), path)

    def test_same_seed_same_release(self):
        other = os.path.join(self.tmp, "again")
        run_tool("--generate", other + "/src", "--seed", "7", "--files", "120", "--cells", "5",
                 "--out", other + "/out", "--mirror", "127.0.0.1:8123/pub=Loopback")
        self.assertEqual(manifest_lines(os.path.join(other, "out/10.50r1/directory.txt.zip")),
                         self.lines)


class ManifestRulesTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="release-test-")
        self.src = os.path.join(self.tmp, "src")
        for rel, data in [("Resources/a.txt", b"a" * 3000), ("Resources/tools/b.bin", b"b"),
                          ("Custom Scenery/Global Scenery/Earth nav data/+40-130/+47-123.dsf",
                           b"dsf"),
                          ("Global Scenery/x/readme.txt", b"r"), ("top.txt", b"t")]:
            os.makedirs(os.path.dirname(os.path.join(self.src, rel)), exist_ok=True)
            with open(os.path.join(self.src, rel), "wb") as f:
                f.write(data)

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def build(self, *args, ok=True):
        return run_tool("--source", self.src, "--out", os.path.join(self.tmp, "out"), *args,
                        ok=ok)

    def lines(self):
        return manifest_lines(os.path.join(self.tmp, "out/10.50r1/directory.txt.zip"))

    def test_format_1000_lines_and_inferred_packaging(self):
        self.build("--format", "1000")
        lines = self.lines()
        self.assertEqual(lines[:3], ["I", "1000 version", "INSTALLER"])
        md5 = hashlib.md5(b"dsf").hexdigest()
        self.assertIn("FILE 0 0 1 0.003 0.003 %s Custom Scenery/Global Scenery/Earth nav data/"
                      "+40-130/+47-123.dsf" % md5, lines)
        out = os.path.join(self.tmp, "out/10.50r1")
        # Scenery travels raw in format 1000; everything else alone in a zip.
        self.assertTrue(os.path.isfile(os.path.join(
            out, "Custom Scenery/Global Scenery/Earth nav data/+40-130/+47-123.dsf")))
        self.assertTrue(os.path.isfile(os.path.join(out, "Global Scenery/x/readme.txt")))
        self.assertTrue(os.path.isfile(os.path.join(out, "Resources/a.txt.zip")))

    def test_format_1004_flags_packed_and_raw(self):
        self.build("--packed", "Resources/tools", "--raw", "top.*", "--target", "3")
        by_path = {f[4]: f for f in file_lines(self.lines())}
        rows = [  # path, flags, cells
            ("Resources/a.txt", 0x40 | 3, (0, 0, 0, 0)),
            ("Resources/tools/b.bin", 0xC0 | 3, (0, 0, 0, 0)),
            ("top.txt", 0x00 | 3, (0, 0, 0, 0)),
            ("Custom Scenery/Global Scenery/Earth nav data/+40-130/+47-123.dsf",
             0x40 | 0x30 | 0x08 | 3, (5, 13, 5, 13)),
            ("Global Scenery/x/readme.txt", 0x40 | 0x30 | 3, (0, 0, 0, 0)),
        ]
        for path, flags, cells in rows:
            with self.subTest(path):
                self.assertEqual((by_path[path][0], by_path[path][2]), (flags, cells))
        out = os.path.join(self.tmp, "out/10.50r1")
        self.assertTrue(os.path.isfile(os.path.join(out, "Resources/tools.zip")))
        self.assertTrue(os.path.isfile(os.path.join(out, "top.txt")))
        line = [l for l in self.lines() if l.endswith(" Resources/a.txt")][0]
        csize = os.path.getsize(os.path.join(out, "Resources/a.txt.zip")) / 1000.0
        self.assertEqual(line.split(" ")[7:9], ["%.3f" % csize, "3.000"])

    def test_previous_manifest_keeps_histories_and_marks_gone(self):
        self.build()
        old = os.path.join(self.tmp, "old.zip")
        shutil.copy(os.path.join(self.tmp, "out/10.50r1/directory.txt.zip"), old)
        with open(os.path.join(self.src, "Resources/a.txt"), "wb") as f:
            f.write(b"changed")
        os.remove(os.path.join(self.src, "top.txt"))
        self.build("--previous", old, "--gone", "Resources/never.txt")
        files = file_lines(self.lines())
        by_path = {}
        for f in files:
            by_path.setdefault(f[4], []).append((f[1], f[3]))
        a_old = hashlib.md5(b"a" * 3000).hexdigest()
        self.assertEqual(by_path["Resources/a.txt"],
                         [(1, a_old), (2, hashlib.md5(b"changed").hexdigest())])
        self.assertEqual(by_path["top.txt"], [(1, hashlib.md5(b"t").hexdigest()), (2, "GONE")])
        self.assertEqual(by_path["Resources/never.txt"], [(1, "GONE")])
        self.assertEqual(by_path["Resources/tools/b.bin"], [(1, hashlib.md5(b"b").hexdigest())])
        # A history's versions are consecutive lines.
        paths = [f[4] for f in files]
        self.assertEqual(paths.index("Resources/a.txt") + 1,
                         len(paths) - paths[::-1].index("Resources/a.txt") - 1)

    def test_refusals(self):
        os.symlink("a.txt", os.path.join(self.src, "Resources/link"))
        with open(os.path.join(self.src, "Resources/a.txt.zip"), "wb") as f:
            f.write(b"clash")
        rows = [
            ("raw link", ["--raw", "Resources/link"], "symbolic link"),
            ("download name clash", ["--raw", "Resources/a.txt.zip"], "download as"),
            ("gone file in tree", ["--gone", "top.txt"], "in the tree"),
            ("packed folder missing", ["--packed", "nope"], "not a folder"),
        ]
        for name, args, text in rows:
            with self.subTest(name):
                out = self.build(*args, ok=False)
                self.assertNotEqual(out.returncode, 0)
                self.assertIn(text, out.stderr)


class TileNameTest(unittest.TestCase):
    def test_find_sector(self):
        rows = [("a/+47-123.dsf", (5, 13)), ("a/+40-130/", (5, 13)), ("-90-180", (0, 0)),
                ("+89+179", (35, 17)), ("+90+000", None), ("+00+180", None),
                ("-95-185", (0, 0)), ("47-123", None), ("+4X-123", None), ("+47*123", None),
                ("+47-12", None), ("", None),
                ("+\uff14\uff17-123", None)]
        for path, want in rows:
            with self.subTest(path):
                self.assertEqual(msr.find_sector(path), want)


if __name__ == "__main__":
    unittest.main()
