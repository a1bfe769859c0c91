# The virtual displays of the tests that open windows (sourced, not run): one at 96 dots per inch
# (scale 1) and one at 192 with Xft.dpi 192 in its resources (scale 2), each with OpenGL through
# Mesa's software renderer and neither a window manager nor a settings daemon. Each server picks a
# free display number, so that parallel runs on one machine do not meet, and keeps its root
# window's properties between clients: the work area that a window manager would publish, without
# which JUCE reads no display scale at all. Other tests that open windows (the editor window
# functions) get a third display when none is set, so that their windows never cover the probed
# ones. The servers stop when the sourcing script exits.
export GALLIUM_DRIVER=llvmpipe
XVFB_PIDS=()
DISPLAY_FILES=()
trap 'kill "${XVFB_PIDS[@]}" 2>/dev/null || true; rm -f "${DISPLAY_FILES[@]}"' EXIT
# start_display DPI VARIABLE: starts a server and sets VARIABLE to its display name.
start_display() {
  local file
  file="$(mktemp)"
  DISPLAY_FILES+=("$file")
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi "$1" -nolisten tcp -noreset +extension GLX 3>"$file" >/dev/null 2>&1 &
  XVFB_PIDS+=("$!")
  for _ in $(seq 100); do
    if [ -s "$file" ] && grep -q . "$file"; then
      printf -v "$2" ':%s' "$(head -n1 "$file")"
      DISPLAY="${!2}" xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA 0,0,1280,1024
      return
    fi
    sleep 0.1
  done
  echo "test: Xvfb did not start" >&2
  exit 1
}
start_display 96 TARSYN_DISPLAY_SCALE1
start_display 192 TARSYN_DISPLAY_SCALE2
echo "Xft.dpi: 192" | DISPLAY="$TARSYN_DISPLAY_SCALE2" xrdb -merge
export TARSYN_DISPLAY_SCALE1 TARSYN_DISPLAY_SCALE2
if [ -z "${DISPLAY:-}" ]; then
  start_display 96 DISPLAY
  export DISPLAY
fi
