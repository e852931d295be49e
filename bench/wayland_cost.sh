#!/usr/bin/env bash
# The gallery on Wayland against X11, at scales 1 and 2: start to first frame, measured twice:
# handed over (process start until the backend committed its first frame to the compositor
# or sent it to the X server, from the program's own record, QV_FRAME_LOG: the same measure
# on both), and shown (until the red drawing area shows: on X11 read from the window, on
# Wayland from weston's output, weston nested in the same Xvfb with its pixman renderer, so
# weston's repaint of its output is in it); the resident size at rest (4 s after the start)
# with its shared-memory part, and whether any EGL, GL, Mesa, LLVM or DRM library is mapped.
# Runs alternate X11 and Wayland; medians are printed.
# Then the resident size under KWin (server-side decorations, fractional scale) at 1, 2
# and 1.25, beside X11's at the same --scale.
#   bash bench/wayland_cost.sh BUILD-DIR [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: wayland_cost.sh BUILD-DIR [RUNS]}" && pwd)
runs=${2:-7}
source "$here/../tests/harness/display.sh"
source "$here/../tests/harness/kwin.sh"
e2e_begin "$build" tests/harness/wm_tool tests/harness/kwin_tool weston
tool=$build/tests/harness/wm_tool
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

median() { sort -n | awk '{a[NR]=$1} END{print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
gl_libraries() {
  awk '{print $6}' "/proc/$1/maps" | sort -u |
    grep -cE '/lib(EGL|GL|GLX|GLES|OpenGL|gbm|glapi|wayland-egl|LLVM|drm)[^/]*\.so|/dri/|mesa' || true
}

# handed_over LOG START-NS: milliseconds from START-NS to the main window's first line in the
# frame log.
handed_over() {
  local t
  t=$(awk '/ A Test In Normal Qv$/ {print $1; exit}' "$1" 2>/dev/null || true)
  [ -n "$t" ] || { echo "the gallery recorded no frame in $1" >&2; exit 1; }
  awk -v t="$t" -v s="$2" 'BEGIN {printf "%.1f", (t - s) / 1e6}'
}

one() { # SYSTEM SCALE: prints "handed-over-ms shown-ms rss-kB shmem-kB gl-libraries"
  local start pid ms log=$work/frames.txt
  rm -f "$log"
  start=$EPOCHREALTIME
  start=${start/./}000
  if [ "$1" = x11 ]; then
    QV_FRAME_LOG=$log env -u WAYLAND_DISPLAY DISPLAY="$xdisplay" "$gallery" --scale "$2" >/dev/null 2>&1 &
    pid=$!
    ms=$("$tool" first-frame "A Test In Normal Qv" "$start" $((780 * $2)) $((10 * $2)) ff0000)
  else
    QV_FRAME_LOG=$log env -u DISPLAY "$gallery" >/dev/null 2>&1 &
    pid=$!
    ms=$("$tool" first-area "$E2E_WESTON_WIN" "$start" ff0000 $((200000 * $2 * $2)))
  fi
  sleep 4
  echo "$(handed_over "$log" "$start") $ms $(awk '/VmRSS/{print $2}' /proc/$pid/status) $(awk '/RssShmem/{print $2}' /proc/$pid/status) $(gl_libraries $pid) $(unmapped_pixels $pid)"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

for scale in 1 2; do
  e2e_start_weston "$scale"
  : >"$work/x11.txt"
  : >"$work/wayland.txt"
  for _ in $(seq 1 "$runs"); do
    one x11 "$scale" >>"$work/x11.txt"
    one wayland "$scale" >>"$work/wayland.txt"
  done
  for system in x11 wayland; do
    echo "scale $scale, $system runs (handed-over-ms shown-ms rss-kB shmem-kB gl unmapped-kB): $(tr "\n" ";" <"$work/$system.txt")"
    printf "scale %s %-7s first frame handed over %s ms, shown %s ms, resident %s kB (shared memory %s kB; with the window's pixels in full %s kB), GL libraries %s (median of %s)\n" \
      "$scale" "$system" "$(cut -d' ' -f1 "$work/$system.txt" | median)" \
      "$(cut -d' ' -f2 "$work/$system.txt" | median)" "$(cut -d' ' -f3 "$work/$system.txt" | median)" \
      "$(cut -d' ' -f4 "$work/$system.txt" | median)" \
      "$(awk '{print $3 + $6}' "$work/$system.txt" | median)" \
      "$(cut -d' ' -f5 "$work/$system.txt" | sort -n | tail -n 1)" "$runs"
  done
done
e2e_stop_weston

# ---- under KWin: the resident size at rest -----------------------------------------------
resident() { # SYSTEM SCALE: prints "rss-kB shmem-kB gl-libraries unmapped-kB"
  local pid
  if [ "$1" = x11 ]; then
    env -u WAYLAND_DISPLAY DISPLAY="$xdisplay" "$gallery" --scale "$2" >/dev/null 2>&1 &
  else
    env -u DISPLAY "$gallery" >/dev/null 2>&1 &
  fi
  pid=$!
  sleep 4
  echo "$(awk '/VmRSS/{print $2}' /proc/$pid/status) $(awk '/RssShmem/{print $2}' /proc/$pid/status) $(gl_libraries $pid) $(unmapped_pixels $pid)"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}
for scale in 1 2 1.25; do
  kwin_start "$scale"
  : >"$work/x11.txt"
  : >"$work/kwin.txt"
  for _ in $(seq 1 "$runs"); do
    resident x11 "$scale" >>"$work/x11.txt"
    resident kwin "$scale" >>"$work/kwin.txt"
  done
  for system in x11 kwin; do
    printf "scale %s %-7s resident %s kB (shared memory %s kB; with the window's pixels in full %s kB), GL libraries %s (median of %s)\n" \
      "$scale" "$system" "$(cut -d' ' -f1 "$work/$system.txt" | median)" \
      "$(cut -d' ' -f2 "$work/$system.txt" | median)" "$(awk '{print $1 + $4}' "$work/$system.txt" | median)" \
      "$(cut -d' ' -f3 "$work/$system.txt" | sort -n | tail -n 1)" "$runs"
  done
  kwin_stop
done
