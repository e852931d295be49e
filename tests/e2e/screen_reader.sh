#!/usr/bin/env bash
# Orca, the desktop's screen reader, on the gallery (scripts/orca_speech.sh): tabbing
# through the controls speaks each one as a push button by its caption, and the box that
# "Active Text" opens is spoken as an alert with its text and its button.
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: screen_reader.sh BUILD-DIR}" && pwd)
command -v orca >/dev/null || { echo "FAIL: orca is not installed (scripts/setup.sh)" >&2; exit 1; }
speech=$(bash "$here/../../scripts/orca_speech.sh" "$build") || { echo "FAIL: the Orca run failed" >&2; exit 1; }
echo "$speech"
said() { echo "$speech" | grep -q "SPEECH OUTPUT: '$1" || { echo "FAIL: Orca did not say '$1'" >&2; exit 1; }; }
said "Active Text push button."
said "Active Text 90 push button."
said "Color push button."
said "alert gallery."
said "Selected"
said "OK push button."
echo "screen_reader: ok"
