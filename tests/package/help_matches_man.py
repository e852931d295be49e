#!/usr/bin/python3
"""The manual page lists the options `gallery --help` lists, each with the same argument.

usage: help_matches_man.py GALLERY MAN-PAGE

Every option line of the help (two spaces, then a dash; the option is what comes before
the gap to its text) is compared with every tag of the page's OPTIONS section (the line
after each .TP, as man shows it). An option added, removed or given another argument on
one side only fails here, with the lines that differ.
"""
import re
import shlex
import subprocess
import sys


def fail(what):
    print("FAIL: " + what, file=sys.stderr)
    sys.exit(1)


def help_options(gallery):
    run = subprocess.run([gallery, "--help"], capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"gallery --help ended with exit code {run.returncode}: {run.stderr}")
    options = set()
    for line in run.stdout.splitlines():
        m = re.match(r"^  (-\S.*)$", line)
        if m:
            options.add(re.split(r" {2,}", m.group(1))[0].rstrip())
    return options


def roff_text(line):
    """The text of one line of man macros: fonts dropped, alternating macros joined."""
    if line.startswith("."):
        macro, _, rest = line[1:].partition(" ")
        words = shlex.split(rest.replace("\\", "\\\\"))
        line = (" " if macro in ("B", "I", "SM") else "").join(words)
    line = re.sub(r"\\f[BIRP]", "", line)
    return line.replace("\\-", "-").replace("\\ ", " ").replace("\\\\", "\\")


def page_options(page):
    lines = open(page, encoding="utf-8").read().splitlines()
    options, section = set(), None
    for i, line in enumerate(lines):
        if line.startswith(".SH "):
            section = line[4:].strip('"')
        elif section == "OPTIONS" and line == ".TP" and i + 1 < len(lines):
            options.add(roff_text(lines[i + 1]))
    return options


def main():
    if len(sys.argv) != 3:
        fail(__doc__.splitlines()[2])
    in_help, in_page = help_options(sys.argv[1]), page_options(sys.argv[2])
    if not in_help:
        fail("no option lines in gallery --help")
    if not in_page:
        fail(f"no options in the OPTIONS section of {sys.argv[2]}")
    if in_help != in_page:
        for o in sorted(in_help - in_page):
            print(f"  only in gallery --help: {o}", file=sys.stderr)
        for o in sorted(in_page - in_help):
            print(f"  only in the manual page: {o}", file=sys.stderr)
        fail(f"gallery --help and {sys.argv[2]} list different options")
    print(f"help and manual page: {len(in_help)} options alike")


main()
