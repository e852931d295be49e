#!/usr/bin/env bash
# The check that no include inside platform/gui runs back up its layers (scripts/layers.py,
# run by scripts/lint.sh): the tree passes it, and each kind of fault made in a copy of the
# folder fails it with a line that names the file.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

python3 "$top/scripts/layers.py" platform/gui "$top" 2>"$work/err.txt" ||
  fail "the tree breaks its own layers: $(cat "$work/err.txt")"

# fault: a shell command run in the copy's platform/gui | the line the check must print
cases=(
  'sed -i "s#^\#include \"platform/gui/window.h\"\$#&\n\#include \"platform/gui/boxes.h\"#" state.h
   |^platform/gui/state.h:[0-9]+: includes boxes.h of boxes, a module above context '
  'sed -i "s#^\#include \"platform/gui/window.h\"\$#&\n\#include \"platform/gui/state.h\"#" access.h
   |^platform/gui/access.h:[0-9]+: the public header includes the internal state.h$'
  'touch spare.cpp|^platform/gui/spare.cpp: in no module of the layers in platform/gui/state.h$'
  'rm present.cpp|^platform/gui/state.h: present.cpp is listed but is not in platform/gui$'
)
for c in "${cases[@]}"; do
  fault=${c%%|*} expected=${c#*|}
  rm -rf "$work/tree" && mkdir -p "$work/tree/platform"
  cp -r "$top/platform/gui" "$work/tree/platform/"
  (cd "$work/tree/platform/gui" && eval "$fault")
  if python3 "$top/scripts/layers.py" platform/gui "$work/tree" 2>"$work/err.txt"; then
    fail "not caught: $fault"
  fi
  grep -Eq "$expected" "$work/err.txt" || fail "for \"$fault\" it said: $(cat "$work/err.txt")"
done
echo "layers: the tree passes, ${#cases[@]} faults caught"

# Between folders: the tree passes, and a lower folder including a higher one fails.
python3 "$top/scripts/folder_layers.py" "$top" 2>"$work/err.txt" ||
  fail "the tree's folders include upwards: $(cat "$work/err.txt")"
rm -rf "$work/tree" && mkdir -p "$work/tree/platform"
cp "$top/CMakeLists.txt" "$work/tree/"
cp -r "$top/platform/draw" "$top/platform/gui" "$work/tree/platform/"
sed -i 's#^\#include "platform/draw/gra.h"$#&\n\#include "platform/gui/window.h"#' \
  "$work/tree/platform/draw/text.cpp"
if python3 "$top/scripts/folder_layers.py" "$work/tree" 2>"$work/err.txt"; then
  fail "not caught: platform/draw including platform/gui"
fi
said='^platform/draw/text.cpp:[0-9]+: includes platform/gui/window.h of platform/gui, a folder'
grep -Eq "$said above platform/draw\$" "$work/err.txt" ||
  fail "for platform/draw including platform/gui it said: $(cat "$work/err.txt")"
echo "folder layers: the tree passes, a folder including one above it is caught"
