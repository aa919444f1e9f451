#!/usr/bin/env bash
# Runs a test program on a display of its own: an Xvfb server on a free
# display number and a window manager on it (openbox unless --wm names
# another: icewm, metacity, xfwm4), both ended when the program ends. Exits 77
# (reported as skipped) when Xvfb, the window manager or xprop is not
# installed.
#
#   run-on-xvfb.sh [--wm NAME] PROGRAM [ARGS...]
set -u

wm=openbox
if [ "${1:-}" = "--wm" ]; then
  wm=${2:?--wm needs a window manager}
  shift 2
fi
case "$wm" in
  openbox) wm_command=(openbox --sm-disable) ;;
  icewm) wm_command=(icewm) ;;
  metacity) wm_command=(metacity --replace) ;;
  xfwm4) wm_command=(xfwm4 --replace) ;;
  *) echo "unknown window manager: $wm"; exit 2 ;;
esac

for tool in Xvfb "$wm" xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vek-display.XXXXXX")
xvfb_pid=
wm_pid=
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$wm_pid" ] && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display itself and writes its number to the descriptor.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if ! [ -s "$work/display" ]; then
  echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

"${wm_command[@]}" >"$work/wm.log" 2>&1 &
wm_pid=$!
# The window manager is ready when it has claimed the root window.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
  echo "$wm did not start:"; cat "$work/wm.log"; exit 1
fi

export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
# The program's own watchdog comes first; this one ends a program that hangs
# in spite of it.
timeout --kill-after=5 150 "$@"
status=$?
[ "$status" -eq 124 ] && echo "the program did not end within 150 s"
exit "$status"
