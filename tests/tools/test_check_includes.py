"""Tests of scripts/check-includes: the folder rules (an edge must be listed,
point down the floors and still exist), which module a source without a
header of its own stem belongs to, and the loops that follows from it."""

import contextlib
import io
import os
import sys
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "check-includes")


def load_check():
    # the script has no .py name, so it is run into a module of its own
    module = types.ModuleType("check_includes")
    module.__file__ = SCRIPT
    with open(SCRIPT, encoding="utf-8") as f:
        exec(compile(f.read(), SCRIPT, "exec"), module.__dict__)
    return module


class FolderRules(unittest.TestCase):
    """The whole check over a small src/ of its own: core under net under app."""

    LIST_HEAD = "floors: core net app\n"

    def run_check(self, files, listed):
        with tempfile.TemporaryDirectory() as root:
            src = os.path.join(root, "src")
            for name, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(src, name)), exist_ok=True)
                with open(os.path.join(src, name), "w") as f:
                    f.write(text)
            allowed = os.path.join(root, "include-edges.txt")
            with open(allowed, "w") as f:
                f.write(self.LIST_HEAD + listed)
            check = load_check()
            check.SRC = src
            check.ALLOWED = allowed
            out = io.StringIO()
            saved = sys.argv
            sys.argv = ["check-includes"]
            try:
                with contextlib.redirect_stdout(out):
                    status = check.main()
            finally:
                sys.argv = saved
            return status, out.getvalue()

    def test_edges(self):
        tree = {
            "core/util.h": "int util();\n",
            "net/http.h": '#include "util.h"\n',
            "app/main.cpp": '#include "http.h"\n',
        }
        both = "net -> core: reason\napp -> net: reason\n"
        rows = [
            ("every edge listed and downward", tree, both, 0, "all listed"),
            ("an edge that is not listed", tree, "net -> core: reason\n", 1, "new include edge app -> net"),
            ("an edge that points up, even listed",
             dict(tree, **{"core/util.cpp": '#include "http.h"\n'}), both + "core -> net: reason\n", 1,
             "upward include edge core -> net"),
            ("a listed edge nobody makes any more", tree, both + "app -> core: reason\n", 1,
             "listed include edge app -> core is gone"),
            ("a folder on no floor", dict(tree, **{"extra/x.h": "int x();\n"}), both, 1,
             "folder src/extra has no floor"),
            ("an include of a header no folder has is no edge",
             dict(tree, **{"core/sys.cpp": "#include \"vector.h\"\n#include <vector>\n"}), both, 0, "all listed"),
        ]
        for name, files, listed, status, said in rows:
            with self.subTest(name):
                got, out = self.run_check(files, listed)
                self.assertEqual(status, got, out)
                self.assertIn(said, out)

    def test_layers(self):
        files = {
            "core/util.h": "int util();\n",
            "app/base/b.h": "int b();\n",
            "app/top/t.h": '#include "b.h"\n',
            "app/base/b.cpp": '#include "b.h"\n',
        }
        rows = [
            ("a layer includes one below it", {}, 0, "all listed"),
            ("a layer includes one above it", {"app/base/b.cpp": '#include "t.h"\n'}, 1,
             "src/app/base/b.cpp includes t.h from the top layer"),
            ("a file outside every layer", {"app/loose.h": "int l();\n"}, 1, "src/app/loose.h is in no layer"),
        ]
        for name, change, status, said in rows:
            with self.subTest(name):
                got, out = self.run_check(dict(files, **change), "layers app: base top\n")
                self.assertEqual(status, got, out)
                self.assertIn(said, out)


class ImplementedHeader(unittest.TestCase):
    def setUp(self):
        self.check = load_check()

    def module_of(self, files, source):
        headers = {n: os.path.splitext(n)[0] for n in files if n.endswith(".h")}
        header = self.check.implemented_header(source, headers, lambda n: files[n])
        return os.path.splitext(header)[0] if header else None

    def test_rules(self):
        obj_h = "class tex {\npublic:\n    int load();\n};\nvoid tex_release(tex* t);\n"
        man_h = '#include "tex.h"\nclass man { int count(); };\n'
        rows = [
            ("own stem", {"tex.h": obj_h, "tex.cpp": '#include "man.h"\n'}, "tex.cpp", "tex"),
            ("defines a member the header declares",
             {"tex.h": obj_h, "man.h": man_h,
              "load.cpp": '#include "man.h"\n#include "tex.h"\nint tex::load() { return 1; }\n'},
             "load.cpp", "tex"),
            ("defines a free function the header declares",
             {"tex.h": obj_h, "man.h": man_h,
              "rel.cpp": '#include "man.h"\n#include "tex.h"\nvoid tex_release(tex* t) {}\n'},
             "rel.cpp", "tex"),
            ("a static function or one in an unnamed namespace is no definition",
             {"tex.h": obj_h, "man.h": man_h,
              "hidden.cpp": '#include "man.h"\n#include "tex.h"\nnamespace {\nint load() { return 0; }\n}\n'
                            'static void tex_release(tex*) {}\n'},
             "hidden.cpp", None),
            ("names in comments and strings are passed over",
             {"tex.h": obj_h, "man.h": man_h,
              "talk.cpp": '#include "man.h"\n// int tex::load() {\nconst char* s = "int tex::load() {";\n'},
             "talk.cpp", None),
            ("stem prefix",
             {"man.h": man_h, "tex.h": obj_h,
              "man_extra.cpp": '#include "man.h"\n#include "tex.h"\nnamespace {\nvoid helper() {}\n}\n'},
             "man_extra.cpp", "man"),
            ("a prefix header it does not include",
             {"man.h": man_h, "man_other.cpp": "void f() {}\n"}, "man_other.cpp", None),
            ("definitions before the prefix",
             {"man.h": man_h, "tex.h": obj_h,
              "man_load.cpp": '#include "man.h"\n#include "tex.h"\nint tex::load() { return 2; }\n'},
             "man_load.cpp", "tex"),
            ("nothing: a module of its own", {"tex.h": obj_h, "main.cpp": "int main() { return 0; }\n"},
             "main.cpp", None),
        ]
        for name, files, source, want in rows:
            with self.subTest(name):
                self.assertEqual(want, self.module_of(files, source))

    def test_a_source_named_apart_closes_a_loop(self):
        with tempfile.TemporaryDirectory() as src:
            os.mkdir(os.path.join(src, "image"))
            files = {
                "tex.h": "class tex { int load(); };\n",
                "tex.cpp": '#include "tex.h"\n',
                "load.cpp": '#include "tex.h"\n#include "man.h"\nint tex::load() { return 0; }\n',
                "man.h": '#include "tex.h"\nclass man {};\n',
            }
            for name, text in files.items():
                with open(os.path.join(src, "image", name), "w") as f:
                    f.write(text)
            self.check.SRC = src
            self.assertEqual([("image", frozenset({"tex", "man"}))], self.check.module_loops())


if __name__ == "__main__":
    unittest.main()
