#!/usr/bin/env python3
"""The include check over small made-up trees: it must name what breaks the structure and pass
what keeps it."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_includes  # noqa: E402


def tree(files):
    root = tempfile.mkdtemp()
    for path, includes in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w", encoding="utf-8") as out:
            out.writelines(f'#include "{header}"\n' for header in includes)
    return check_includes.units_of(root)


class IncludeStructure(unittest.TestCase):
    def test_floors(self):
        cases = [
            ("a tool including another tool", {"device/icmp/CPingView.cpp": ["device/scan/CHostPortScanView.h"]}, 1),
            ("shell including a tool", {"device/shell/window/A.cpp": ["device/icmp/B.h"]}, 1),
            ("results including a tool", {"device/results/R.cpp": ["device/info/I.h"]}, 1),
            ("a tool including results and shell", {"device/scan/S.cpp": ["device/results/R.h", "device/shell/x/Y.h"]}, 0),
            ("the composition root including every tool", {"device/app/Catalog.cpp": ["device/icmp/P.h", "device/sessions/ftp/F.h"]}, 0),
            ("a folder of its own", {"device/sessions/ftp/A.cpp": ["device/sessions/telnet/T.h"]}, 0),
        ]
        for why, files, expected in cases:
            with self.subTest(why):
                self.assertEqual(len(check_includes.floor_breaches(tree(files))), expected)

    def test_cycles(self):
        cycle = tree({
            "platform/a/One.h": ["platform/a/Two.h"],
            "platform/a/Two.cpp": ["platform/a/Three.h"],
            "platform/a/Three.h": ["platform/a/One.h"],
            "platform/a/Four.h": ["platform/a/One.h"],
        })
        self.assertEqual(check_includes.cycles(cycle), [["platform/a/One", "platform/a/Three", "platform/a/Two"]])
        header_and_source = tree({"platform/a/One.h": [], "platform/a/One.cpp": ["platform/a/One.h"]})
        self.assertEqual(check_includes.cycles(header_and_source), [])


if __name__ == "__main__":
    unittest.main()
