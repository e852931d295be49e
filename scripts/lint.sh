#!/usr/bin/env bash
# Checks the sources: their formatting (clang-format, .clang-format), no line over 100
# columns, internal headers included only where they may be, no include inside platform/gui
# running back up its layers (scripts/layers.py), and clang-tidy (.clang-tidy) on every C++
# source of the build outside tests/. Fails on any difference or finding.
# The tests are formatted and checked for long lines but not run through clang-tidy: half
# of clang-tidy's time went to them (GoogleTest), for findings of style (helpers taking a
# Value by value), not faults.
#
#   scripts/lint.sh [BUILD-DIR]           default build/ (configured with compile_commands.json)
#   scripts/lint.sh BUILD-DIR FILE...     only these files (the quick tier: what changed);
#                                         clang-tidy takes the sources among them and the
#                                         source beside each header
#
# clang-tidy runs one process per source, $(nproc) at a time. A clean source's result is kept
# in ~/.cache/quorvex-lint (QV_LINT_CACHE) under a key made of the source, every header of
# the tree, .clang-tidy, clang-tidy's version and the compile command with the tree's own
# path taken out, so that a run after a small change checks only what it touches, and a
# fresh clone on the same machine what differs from the clones before it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
[ -f "$build/compile_commands.json" ] ||
  { echo "lint: no configured build in $build (run \"bash scripts/build.sh\" first)" >&2; exit 1; }
build=$(cd "$build" && pwd)
shift || true
cd "$top"
status=0

if [ $# -gt 0 ]; then
  sources=()
  for f in "$@"; do
    case "$f" in *.cpp | *.h) [ -f "$f" ] && sources+=("$f") ;; esac
  done
  [ ${#sources[@]} -gt 0 ] || { echo "lint: no C++ file among those given"; exit 0; }
  # clang-tidy: the sources given and the source beside each header given.
  only=$(for f in "${sources[@]}"; do echo "$top/${f%.*}.cpp"; done | sort -u)
else
  mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
  only=""
fi

echo "-- clang-format"
if ! clang-format --dry-run --Werror "${sources[@]}" 2>"$build/lint-format.txt"; then
  grep -E '^[^ ].*(warning|error):' "$build/lint-format.txt" | head -n 40 >&2
  echo "lint: formatting differs (clang-format -i FILE fixes it)" >&2
  status=1
fi

echo "-- line length"
if awk 'length($0) > 100 { printf "%s:%d: %d columns\n", FILENAME, FNR, length($0); bad = 1 }
        END { exit bad }' "${sources[@]}" >&2; then :; else
  echo "lint: lines over 100 columns" >&2
  status=1
fi

echo "-- internal headers"
# A header with the line "// Internal header, included only from: FOLDER/ ..." may be
# included only by files under those folders (and is not installed).
while IFS= read -r header; do
  allowed=$(sed -nE 's#^// Internal header, included only from: (.*)$#\1#p' "$header" | head -n1)
  [ -n "$allowed" ] || continue
  while IFS= read -r user; do
    ok=0
    for prefix in $allowed; do
      case "$user" in "$prefix"*) ok=1 ;; esac
    done
    [ $ok = 1 ] || { echo "$user: includes $header (only from: $allowed)" >&2; status=1; }
  done < <(git grep -l -F "#include \"$header\"" -- '*.cpp' '*.h' || true)
done < <(git ls-files --cached --others --exclude-standard -- '*.h')

echo "-- layers"
# Inside platform/gui no include runs back up the layers listed in its state.h, and no
# folder includes one added after it in CMakeLists.txt.
if ! python3 scripts/layers.py platform/gui; then
  echo "lint: an include runs back up the layers (scripts/layers.py)" >&2
  status=1
fi
if ! python3 scripts/folder_layers.py; then
  echo "lint: an include runs back up the folders (scripts/folder_layers.py)" >&2
  status=1
fi

echo "-- clang-tidy"
cache=${QV_LINT_CACHE:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/quorvex-lint}
mkdir -p "$cache"
# What every result depends on besides its own source and command.
headers() { git ls-files -z --cached --others --exclude-standard -- '*.h'; }
common=$( (cat .clang-tidy; headers | xargs -0 cat; clang-tidy --version) | sha256sum | cut -c1-64)
# One line per source of this tree: KEY FILE (generated sources in the build are left out).
# clang-tidy reads the build's commands without their precompiled headers (lint-db/): a
# source that only a test program compiles (the fuzz targets in the soak tests) would
# otherwise be given gcc's precompiled header, which clang cannot read.
mkdir -p "$build/lint-db"
python3 - "$build/compile_commands.json" "$top" "$common" "$only" >"$build/lint-jobs.txt" <<'PY'
import hashlib, json, os, re, sys
db, top, common, only = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
only = set(only.split())
seen = set()
entries = json.load(open(db))
pch = re.compile(r" -Winvalid-pch| -include \S*cmake_pch\.hxx")
for e in entries:
    if "command" in e:
        e["command"] = pch.sub("", e["command"])
json.dump(entries, open(os.path.join(os.path.dirname(db), "lint-db", "compile_commands.json"), "w"))
for e in entries:
    f = os.path.normpath(os.path.join(e["directory"], e["file"]))
    if not f.startswith(top + "/") or f.startswith(os.path.dirname(db) + "/") or f in seen:
        continue
    if f.startswith(top + "/tests/") or (only and f not in only):
        continue
    seen.add(f)
    h = hashlib.sha256(common.encode())
    h.update(open(f, "rb").read())
    command = e.get("command", " ".join(e.get("arguments", [])))
    # The tree's path, also bare (-I/path/to/tree), is what differs between clones.
    h.update(re.sub(re.escape(top) + r"(?=/|\s|$)", "@", command).encode())
    print(h.hexdigest(), f)
PY
tidy_one() {
  local key=$1 file=$2 out
  [ -f "$cache/$key.ok" ] && return 0
  if out=$(clang-tidy -p "$build/lint-db" --quiet "$file" 2>&1); then
    : >"$cache/$key.ok"
  else
    printf '%s\n' "$out" | grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' >&2
    return 1
  fi
}
export -f tidy_one
export build cache
total=$(wc -l <"$build/lint-jobs.txt")
if ! xargs -r -P "$(nproc)" -L 1 bash -c 'tidy_one "$0" "$1"' <"$build/lint-jobs.txt"; then
  echo "lint: clang-tidy findings (fix them, or NOLINT(check) with the reason)" >&2
  status=1
fi
echo "clang-tidy: $total sources"
[ $status -eq 0 ] && echo "lint: clean"
exit $status
