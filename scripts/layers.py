#!/usr/bin/env python3
"""Checks that no include inside a folder runs back up its layers.

    scripts/layers.py FOLDER [ROOT]

FOLDER (relative to ROOT, the repository's top by default) lists its modules, lowest first,
in a comment of one of its files:

    // layers:
    //   NAME: FILE FILE ...
    //   NAME: FILE FILE ...

Every .h and .cpp file of the folder belongs to exactly one module. A file may include the
folder's headers of its own module and of the modules listed before it, never of one listed
after it; a public header (one without the line "// Internal header, included only
from: ...") includes no internal header, since only public headers are installed. Prints one
line per fault on standard error and exits with 1 when there is any.
"""
import os
import re
import sys

TABLE_START = re.compile(r"^// layers:\s*$")
TABLE_ROW = re.compile(r"^//   ([a-z_]+): ((?:\S+\.(?:h|cpp) ?)+)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
INTERNAL = "// Internal header, included only from:"


def read_table(folder_path, names):
    """The table's file and its rows [(module, [files])], or (None, []) when none is found."""
    for name in sorted(names):
        with open(os.path.join(folder_path, name), encoding="utf-8") as f:
            lines = f.read().splitlines()
        for i, line in enumerate(lines):
            if not TABLE_START.match(line):
                continue
            rows = []
            for row in lines[i + 1:]:
                m = TABLE_ROW.match(row)
                if not m:
                    break
                rows.append((m.group(1), m.group(2).split()))
            return name, rows
    return None, []


def check(root, folder):
    faults = []
    folder_path = os.path.join(root, folder)
    if not os.path.isdir(folder_path):
        return [f"{folder}: no such folder"]
    names = [n for n in os.listdir(folder_path) if n.endswith((".h", ".cpp"))]
    table_file, rows = read_table(folder_path, names)
    if not rows:
        return [f"{folder}: no \"// layers:\" table in any of its files"]
    where = f"{folder}/{table_file}"

    rank, module = {}, {}
    for i, (name, files) in enumerate(rows):
        for f in files:
            if f in rank:
                faults.append(f"{where}: {f} is listed in {module[f]} and again in {name}")
                continue
            rank[f], module[f] = i, name
    for f in sorted(rank):
        if f not in names:
            faults.append(f"{where}: {f} is listed but is not in {folder}")
    for f in sorted(names):
        if f not in rank:
            faults.append(f"{folder}/{f}: in no module of the layers in {where}")

    internal = set()
    for f in names:
        with open(os.path.join(folder_path, f), encoding="utf-8") as text:
            if any(line.startswith(INTERNAL) for line in text):
                internal.add(f)

    prefix = folder.rstrip("/") + "/"
    for f in sorted(names):
        if f not in rank:
            continue
        with open(os.path.join(folder_path, f), encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                m = INCLUDE.match(line)
                if not m or not m.group(1).startswith(prefix):
                    continue
                target = m.group(1)[len(prefix):]
                at = f"{folder}/{f}:{number}"
                if target not in rank:
                    continue  # a missing header is the compiler's to say
                if rank[target] > rank[f]:
                    faults.append(f"{at}: includes {target} of {module[target]}, a module above "
                                  f"{module[f]} (the layers are in {where})")
                if f.endswith(".h") and f not in internal and target in internal:
                    faults.append(f"{at}: the public header includes the internal {target}")
    return faults


def main(argv):
    if len(argv) not in (2, 3):
        print("usage: layers.py FOLDER [ROOT]", file=sys.stderr)
        return 2
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    root = argv[2] if len(argv) == 3 else top
    faults = check(root, argv[1])
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
