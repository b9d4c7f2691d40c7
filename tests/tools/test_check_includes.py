"""Tests of scripts/check-includes: which module a source without a header of
its own stem belongs to, and the loops that follows from it."""

import os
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
