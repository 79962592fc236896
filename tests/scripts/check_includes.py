#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The include-graph check (scripts/check-includes) on small trees of its own.

Each case writes a throw-away source tree (and an allow-list where the case has one), runs the
check on it and compares its exit status and the files and includes its report names.

    check_includes.py [SCRIPT]
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "../../scripts/check-includes")

# A tree that keeps the layers: every folder includes only lower ones, app the feature folders.
GOOD = {
    "platform/Error.h": [],
    "catalog/Table.h": ["platform/Error.h"],
    "catalog/ferlax-db/Tool.cpp": ["catalog/Table.h", "platform/Error.h"],
    "core/Rows.cpp": ["catalog/Table.h", "core/Rows.h", "Rows.moc"],
    "core/Rows.h": [],
    "controls/List.cpp": ["core/Rows.h", "catalog/Table.h", "controls/List.h"],
    "controls/List.h": [],
    "tree/Tree.cpp": ["controls/List.h", "core/Rows.h"],
    "tree/Tree.h": [],
    "shortcuts/Docs.h": ["controls/List.h"],
    "monitor/Gauge.h": ["platform/Error.h"],
    "app/Main.h": ["tree/Tree.h", "shortcuts/Docs.h", "monitor/Gauge.h"],
    "app/Main.cpp": ["app/Main.h", "version.h"],
    "bench/Bench.cpp": ["app/Main.h", "catalog/Table.h"],
    # the tests are not read: they include what they test
    "tests/support/Drops.h": ["app/Main.h"],
    "tests/app/tst_Main.cpp": ["support/Drops.h", "app/Main.h"],
}


def tree_with(changes):
    """GOOD with some files' includes replaced."""
    return {**GOOD, **changes}


# name, files, allow-list (None: no file), expected status, texts the report must hold (and,
# after a `!`, texts it must not)
CASES = [
    ("good tree", GOOD, None, 0, ["keep their layers"]),
    ("upward include",
     tree_with({"controls/List.cpp": ["core/Rows.h", "app/Main.h"]}), None, 1,
     ["controls/List.cpp:2: includes app/Main.h", "controls is below app",
      "the folders app, controls, shortcuts, tree form a cycle"]),
    ("cycle through a lower layer",
     tree_with({"core/Rows.cpp": ["catalog/Table.h", "controls/List.h"]}), None, 1,
     ["core/Rows.cpp:2: includes controls/List.h", "controls, core form a cycle",
      "controls -> core:", "controls/List.cpp:1: includes core/Rows.h",
      "core -> controls:"]),
    ("one layer's folders",
     tree_with({"shortcuts/Docs.h": ["controls/List.h", "tree/Tree.h"]}), None, 1,
     ["shortcuts/Docs.h:2: includes tree/Tree.h", "shortcuts and tree share a layer"]),
    ("upward without a cycle",
     tree_with({"monitor/Gauge.h": ["app/Main.h"], "app/Main.h": ["tree/Tree.h"]}), None, 1,
     ["monitor/Gauge.h:1: includes app/Main.h", "!form a cycle"]),
    ("product into the tests",
     tree_with({"bench/Bench.cpp": ["app/Main.h", "support/Drops.h"]}), None, 1,
     ["bench/Bench.cpp:2: includes support/Drops.h", "never includes the tests' headers"]),
    ("violations allowed",
     tree_with({"controls/List.cpp": ["core/Rows.h", "app/Main.h"],
               "bench/Bench.cpp": ["support/Drops.h"]}),
     "# debt\ncontrols/List.cpp -> app/Main.h\n\nbench/Bench.cpp -> support/Drops.h  # the drops\n",
     0, ["2 allowed include(s) remain in scripts/include-allow.txt"]),
    ("a new violation beside allowed ones",
     tree_with({"controls/List.cpp": ["core/Rows.h", "app/Main.h"],
               "tree/Tree.cpp": ["app/Main.h"]}),
     "controls/List.cpp -> app/Main.h\n", 1,
     ["tree/Tree.cpp:1: includes app/Main.h", "!controls/List.cpp:2"]),
    ("an allowed include that is gone", GOOD,
     "controls/List.cpp -> app/Main.h\n", 1,
     ["no longer made", "line 1: controls/List.cpp -> app/Main.h"]),
    ("a bad allow-list", GOOD, "controls/List.cpp includes app/Main.h\n", 2,
     ["include-allow.txt:1: not a line `file -> include`"]),
]


def write(root, files, allow):
    for name, headers in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write("// a file of the tree\n" if not headers else "")
            for header in headers:
                f.write(f'#include "{header}"\n')
    if allow is not None:
        os.makedirs(os.path.join(root, "scripts"), exist_ok=True)
        with open(os.path.join(root, "scripts", "include-allow.txt"), "w", encoding="utf-8") as f:
            f.write(allow)


def main():
    failures = 0
    for name, files, allow, status, texts in CASES:
        with tempfile.TemporaryDirectory() as root:
            write(root, files, allow)
            run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        report = run.stdout + run.stderr
        missing = [t for t in texts if (t[1:] in report if t.startswith("!") else t not in report)]
        if run.returncode != status or missing:
            failures += 1
            print(f"FAIL {name}: status {run.returncode}, expected {status}", file=sys.stderr)
            for t in missing:
                print(f"  the report {'holds' if t.startswith('!') else 'lacks'}: {t.lstrip('!')}",
                      file=sys.stderr)
            print("  report:\n    " + report.replace("\n", "\n    "), file=sys.stderr)
        else:
            print(f"PASS {name}")
    print(f"{len(CASES) - failures} of {len(CASES)} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
