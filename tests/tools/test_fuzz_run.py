"""fuzz/run's exit status, with stand-in fuzz targets in a private copy."""

import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUN = os.path.join(HERE, "..", "..", "fuzz", "run")


class FuzzRunStatus(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        # a copy of the script, so what it keeps lands in the private tree
        os.makedirs(os.path.join(self.tmp, "src", "fuzz"))
        shutil.copy(RUN, os.path.join(self.tmp, "src", "fuzz", "run"))
        os.makedirs(os.path.join(self.tmp, "build", "fuzz"))

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def target(self, name, status):
        path = os.path.join(self.tmp, "build", "fuzz", name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\nexit %d\n" % status)
        os.chmod(path, 0o755)

    def run_all(self):
        return subprocess.run([os.path.join(self.tmp, "src", "fuzz", "run"),
                               os.path.join(self.tmp, "build"), "1", "2"],
                              capture_output=True, text=True, timeout=120)

    def test_the_status_says_whether_anything_was_found(self):
        for found, want in ((False, 0), (True, 1)):
            with self.subTest(found=found):
                self.target("fuzz_quiet", 0)
                self.target("fuzz_finds", 1 if found else 0)
                done = self.run_all()
                self.assertEqual(want, done.returncode, done.stdout + done.stderr)
                self.assertEqual(found, "fuzz_finds: FOUND" in done.stdout, done.stdout)
                self.assertIn("fuzz_quiet: nothing found", done.stdout)


if __name__ == "__main__":
    unittest.main()
