#!/usr/bin/env python3
"""Checks that no include runs back up the project's folders.

    scripts/folder_layers.py [ROOT]

The folders are those the top-level CMakeLists.txt of ROOT (the repository's top by default)
adds unconditionally, lowest first: the order of its add_subdirectory() lines. A source or
header of a folder may include headers of its own folder and of the folders added before it,
never of one added after it. The tests, benchmarks, fuzz targets and examples (added under a
condition, or not at all) stand above every folder and are not checked. Prints one line per
fault on standard error and exits with 1 when there is any.
"""
import os
import re
import sys

ADD = re.compile(r"^add_subdirectory\(([\w/]+)\)\s*$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folders(root):
    with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8") as f:
        return [m.group(1) for m in map(ADD.match, f) if m]


def owner(path, order):
    """The folder of ORDER that holds PATH (the longest that is a prefix), or None."""
    best = None
    for folder in order:
        if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    order = folders(root)
    if not order:
        print(f"{root}/CMakeLists.txt: no add_subdirectory() lines", file=sys.stderr)
        return 1
    rank = {folder: i for i, folder in enumerate(order)}
    faults = 0
    for folder in order:
        for dirpath, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(dirpath, name), root)
                if owner(path, order) != folder:
                    continue  # a folder of its own nested inside this one
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        target = owner(m.group(1), order) if m else None
                        if target is not None and rank[target] > rank[folder]:
                            print(f"{path}:{number}: includes {m.group(1)} of {target}, a folder "
                                  f"above {folder}", file=sys.stderr)
                            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
