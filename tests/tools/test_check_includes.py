#!/usr/bin/env python3
"""tools/check_includes.py on small source trees of its own."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check_includes.py"

# low <- high <- high/part (a library of its own in a subfolder of high);
# plain is made without qv_add_library and names its needs in a comment.
TREE = {
    "low/CMakeLists.txt": "qv_add_library(low LIBS Qt5::Core)\n",
    "low/a.h": "#include <QString>\n",
    "high/CMakeLists.txt": "# qv_add_library(wrong NEEDS nothing)\nqv_add_library(high NEEDS low LIBS Qt5::Widgets)\n",
    "high/b.h": "#include \"low/a.h\"\n",
    "high/inner/e.h": "#include \"high/b.h\"\n",
    "high/part/CMakeLists.txt": "qv_add_library(high_part\n  NEEDS low)\n",
    "high/part/c.h": "#include \"low/a.h\"\n",
    "plain/CMakeLists.txt": "# NEEDS low\nadd_library(qv_plain STATIC d.cpp)\n",
    "plain/d.cpp": "#include \"low/a.h\"\n#include \"d.moc\"\n",
}


def run(files):
    with tempfile.TemporaryDirectory() as folder:
        src = pathlib.Path(folder) / "src"
        for name, text in {**TREE, **files}.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


class CheckIncludesTest(unittest.TestCase):
    def test_allowed_includes_pass(self):
        self.assertEqual(run({}), (0, []))

    def test_each_fault_is_named_with_its_line(self):
        cases = [
            # A library's subfolder library is not part of it.
            ("high/b.cpp", "#include \"high/b.h\"\n\n#include \"high/part/c.h\"\n",
             "src/high/b.cpp:3: includes high/part/c.h (library high_part); high needs low"),
            # Nor is the library above a subfolder library.
            ("high/part/c.cpp", "#include \"high/b.h\"\n",
             "src/high/part/c.cpp:1: includes high/b.h (library high); high_part needs low"),
            # What a need links in turn does not count.
            ("plain/f.h", "#include \"high/b.h\"\n",
             "src/plain/f.h:1: includes high/b.h (library high); plain needs low"),
            ("low/g.cpp", "  #  include \"plain/f.h\"\n",
             "src/low/g.cpp:1: includes plain/f.h (library plain); low needs nothing"),
            # A folder of src without a CMakeLists.txt is no library.
            ("low/h.cpp", "#include \"loose/x.h\"\n",
             "src/low/h.cpp:1: includes loose/x.h (no library); low needs nothing"),
            ("high/part/CMakeLists.txt", "qv_add_library(high_part NEEDS low missing)\n",
             "src/high/part/CMakeLists.txt: high_part needs missing, which is no library"),
        ]
        for name, text, fault in cases:
            with self.subTest(name=name):
                files = {name: text}
                if name.endswith(".cpp") and "loose" in text:
                    files["loose/x.h"] = ""
                self.assertEqual(run(files), (1, [fault]))

    def test_includes_outside_src_are_left_alone(self):
        self.assertEqual(run({"low/i.cpp": "#include \"quazip/quazip.h\"\n#include <QtCore/QString>\n"}), (0, []))


if __name__ == "__main__":
    unittest.main()
