#!/usr/bin/env bash
# The gallery on Wayland against X11: weston (nested in an Xvfb, pixman renderer, libdecor's
# own decorations) at scales 1 and 2, then KWin 5.27 headless (server-side decorations,
# fractional scale) at 1, 2 and 1.25, each beside X11 at the same scale, runs alternating.
# For each run:
#  - start to first frame, from the process's start (this script's clock just before it
#    starts the program) to the main window's first frame in the program's own record
#    (QV_FRAME_LOG), the same on both: handed over (committed to the compositor, or sent to
#    the X server), and shown (on Wayland the compositor's presentation time for it; on X11
#    read from the window, which Xvfb draws as it takes it);
#  - the resident size at rest (4 s after the start) with its shared-memory part, and the
#    same counting the window's pixels in full (below);
#  - how many EGL, GL, Mesa, LLVM or DRM libraries are mapped.
# Medians are printed. The program runs stripped, as installed.
#   bash bench/wayland_cost.sh BUILD-DIR [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: wayland_cost.sh BUILD-DIR [RUNS]}" && pwd)
runs=${2:-7}
source "$here/../tests/harness/display.sh"
source "$here/../tests/harness/kwin.sh"
e2e_begin "$build" tests/harness/wm_tool tests/harness/kwin_tool weston
tool=$build/tests/harness/wm_tool
# The program stripped, as its package installs it. KWin reads a new client's executable
# through twice before it first answers it (7.7 MB with the build's line tables, 1.2 MB
# stripped), which a build-tree binary would make look slow.
strip -o "$work/gallery" "$gallery"
gallery=$work/gallery
# Room for weston's window at scale 2 (2560 x 2048) and, below it, the X11 window.
e2e_start_x 4200x3400x24
xdisplay=$DISPLAY

# unmapped_pixels PID: kB of window pixels held but not mapped in now: at rest a window's
# picture is a private mapping of the shown buffer's memory, read in only where touched;
# adding these counts the pixels in full, as if every page had been read.
unmapped_pixels() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / {ours = ($2 ~ /p$/ && $0 ~ /memfd:window-buffer/)}
       ours && /^Size:/ {size += $2} ours && /^Rss:/ {rss += $2}
       END {print size - rss}' "/proc/$1/smaps"
}

# The median of the numbers read ("-" for none: a figure no run had).
median() {
  grep -E '^[0-9.]+$' | sort -n |
    awk '{a[NR]=$1} END{print (NR == 0 ? "-" : NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'
}
gl_libraries() {
  awk '{print $6}' "/proc/$1/maps" | sort -u |
    grep -cE '/lib(EGL|GL|GLX|GLES|OpenGL|gbm|glapi|wayland-egl|LLVM|drm)[^/]*\.so|/dri/|mesa' || true
}

# logged LOG EVENT START-NS: milliseconds from START-NS to the main window's first EVENT in
# the frame log; "-" for a frame shown when the compositor tells no presentation times (KWin
# 5.27 offers no wp_presentation on its virtual output).
logged() {
  local t
  t=$(e2e_logged_frame "$1" "$2" "A Test In Normal Qv")
  if [ -z "$t" ] && [ "$2" = shown ]; then echo "-"; return; fi
  [ -n "$t" ] || { echo "the gallery recorded no frame $2 in $1: $(head -n 3 "$1" 2>/dev/null)" >&2; exit 1; }
  awk -v t="$t" -v s="$3" 'BEGIN {printf "%.1f", (t - s) / 1e6}'
}

one() { # SYSTEM SCALE: prints "handed-over-ms shown-ms rss-kB shmem-kB gl-libraries unmapped-kB"
  local start pid shown log=$work/frames.txt
  rm -f "$log"
  start=$EPOCHREALTIME
  start=${start/./}000
  if [ "$1" = x11 ]; then
    QV_FRAME_LOG=$log env -u WAYLAND_DISPLAY DISPLAY="$xdisplay" "$gallery" --scale "$2" >/dev/null 2>&1 &
    pid=$!
    shown=$("$tool" first-frame "A Test In Normal Qv" "$start" "$(awk -v s="$2" 'BEGIN {printf "%d", 780 * s}')" \
      "$(awk -v s="$2" 'BEGIN {printf "%d", 10 * s}')" ff0000)
  else
    QV_FRAME_LOG=$log env -u DISPLAY "$gallery" >/dev/null 2>&1 &
    pid=$!
  fi
  sleep 4
  [ "$1" = x11 ] || shown=$(logged "$log" shown "$start")
  echo "$(logged "$log" handed-over "$start") $shown $(awk '/VmRSS/{print $2}' /proc/$pid/status)" \
    "$(awk '/RssShmem/{print $2}' /proc/$pid/status) $(gl_libraries $pid) $(unmapped_pixels $pid)"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

# compare COMPOSITOR SCALE: RUNS runs on X11 and on the compositor, alternating, and their medians.
compare() {
  : >"$work/x11.txt"
  : >"$work/$1.txt"
  for _ in $(seq 1 "$runs"); do
    one x11 "$2" >>"$work/x11.txt"
    one "$1" "$2" >>"$work/$1.txt"
  done
  for system in x11 "$1"; do
    local f=$work/$system.txt
    echo "scale $2, $system runs (handed-over-ms shown-ms rss-kB shmem-kB gl unmapped-kB): $(tr "\n" ";" <"$f")"
    printf "scale %s %-7s first frame handed over %s ms, shown %s ms; resident %s kB (shared memory %s kB; with the window's pixels in full %s kB); GL libraries %s (median of %s)\n" \
      "$2" "$system" "$(cut -d' ' -f1 "$f" | median)" "$(cut -d' ' -f2 "$f" | median)" \
      "$(cut -d' ' -f3 "$f" | median)" "$(cut -d' ' -f4 "$f" | median)" \
      "$(awk '{print $3 + $6}' "$f" | median)" "$(cut -d' ' -f5 "$f" | sort -n | tail -n 1)" "$runs"
  done
}

for scale in 1 2; do
  e2e_start_weston "$scale"
  compare weston "$scale"
done
e2e_stop_weston

for scale in 1 2 1.25; do
  kwin_start "$scale"
  compare kwin "$scale"
  kwin_stop
done
