#!/usr/bin/env bash
# The real program measuring a virtual X screen, at scale factor 1 and 2: "&Messen" covers
# the screen with its picture shown pixel for pixel, a line drawn with the mouse measures
# 100 device pixels, F2 saves the figures (read back by mensolde-cli), Shift+F2 writes a
# bitmap of the screen's size with the desktop's pixels, and "X" without a system tray
# brings the converter back.
# $1: the folder of the built mensolde program.
set -euo pipefail

bindir=$(cd "${1:?folder of the mensolde program}" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb xdotool openbox xprop python3 convert display import; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (see scripts/install-deps.sh)"; exit 1; }
done

tmp=$(mktemp -d)
pids=()
stop_all() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}
cleanup() {
  stop_all
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL (scale $scale): $*"
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do echo "window: $(xdotool getwindowname "$w")"; done
  [ -f "$tmp/program.log" ] && cat "$tmp/program.log"
  exit 1
}
wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
  local until=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $until ] || return 1
    sleep 0.2
  done
}
visible() { xdotool search --onlyvisible --name "$1"; }
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
# save_through_dialog KEY TITLE TYPED FILE: the key opens the dialog, the name is typed, FILE appears.
save_through_dialog() {
  xdotool key "$1"
  wait_for 20 visible "^$2\$" || fail "$1 showed no dialog \"$2\""
  sleep 0.5
  xdotool type --delay 20 "$3"
  xdotool key Return
  wait_for 20 test -s "$4" || fail "$4 was not written"
  sleep 0.3
}

export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR XDG_SESSION_TYPE WAYLAND_DISPLAY

# compare.py PPM IMAGE [x0 y0 x1 y1]: every pixel of IMAGE (PPM or 24-bit BMP) equals the
# PPM's, outside the given box; prints the first difference.
cat > "$tmp/compare.py" <<'PY'
import struct, sys

def ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace(): pos += 1
        end = pos
        while not data[end:end + 1].isspace(): end += 1
        fields.append(data[pos:end]); pos = end
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    return w, h, [pixels[y * w * 3:(y + 1) * w * 3] for y in range(h)]

def bmp(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM": sys.exit("not a Windows bitmap")
    offset = struct.unpack_from("<I", data, 10)[0]
    w, h, planes, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24: sys.exit("%d bits per pixel" % bits)
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(abs(h)):
        src = y if h < 0 else abs(h) - 1 - y
        row = data[offset + src * stride: offset + src * stride + w * 3]
        rgb = bytearray(row); rgb[0::3], rgb[2::3] = row[2::3], row[0::3]
        rows.append(bytes(rgb))
    return w, abs(h), rows

w, h, want = ppm(sys.argv[1])
gw, gh, got = (bmp if sys.argv[2].lower().endswith(".bmp") else ppm)(sys.argv[2])
if (gw, gh) != (w, h): sys.exit("size %dx%d, expected %dx%d" % (gw, gh, w, h))
box = [int(v) for v in sys.argv[3:7]] if len(sys.argv) > 3 else [0, 0, 0, 0]
for y in range(h):
    if want[y] == got[y]: continue
    for x in range(w):
        if box[0] <= x < box[2] and box[1] <= y < box[3]: continue
        if want[y][x * 3:x * 3 + 3] != got[y][x * 3:x * 3 + 3]:
            sys.exit("pixel %d,%d differs" % (x, y))
PY

for scale in 1 2; do
  width=$((1024 * scale)) height=$((640 * scale))
  rm -rf "$tmp/work" "$tmp/display" "$XDG_CONFIG_HOME"
  mkdir -p "$tmp/work"
  cp -r "$repo"/data/. "$tmp/work/"
  printf '[Test]\t1\r\nm\t1\r\nProbe\t0.25\r\n' > "$tmp/work/mens1.txt"

  Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$tmp/display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  [ -s "$tmp/display" ] || fail "Xvfb did not start"
  export DISPLAY=:$(head -1 "$tmp/display")
  openbox >/dev/null 2>&1 &
  pids+=($!)
  wait_for 20 wm_ready || fail "the window manager did not start"
  # A desktop picture without repeats, so that a shifted or scaled copy shows.
  convert -seed 7 -size "${width}x${height}" plasma: -depth 8 "$tmp/desktop.ppm"
  display -window root "$tmp/desktop.ppm" &
  pids+=($!)
  sleep 1

  cd "$tmp/work"
  QT_SCALE_FACTOR=$scale "$bindir/mensolde" >"$tmp/program.log" 2>&1 &
  program=$!
  pids+=($program)
  wait_for 20 visible '^über Mensolde$' || fail "the about box did not appear"
  about=$(visible '^über Mensolde$' | head -1)
  close_about() {
    xdotool windowactivate --sync "$about" 2>/dev/null && xdotool key space
    sleep 0.5
    ! visible '^über Mensolde$'
  }
  wait_for 20 close_about || fail "a key did not close the about box"
  wait_for 20 visible '^ensolde$' || fail "the main window did not appear"
  main=$(visible '^ensolde$' | head -1)

  # "Zeichnung vermessen" (window coordinates are device pixels).
  xdotool windowactivate --sync "$main"
  xdotool mousemove --window "$main" $((47 * scale)) $((14 * scale)) click 1
  wait_for 20 visible '^Pixel messen$' || fail "the overlay did not appear"
  wait_for 20 visible '^Messen$' || fail "the measure bar did not appear"
  visible '^ensolde$' && fail "the converter stayed on the screen"
  sleep 0.5
  # The overlay shows the desktop pixel for pixel; the bar covers the bottom strip.
  import -window root -depth 8 "$tmp/shown.ppm"
  python3 "$tmp/compare.py" "$tmp/desktop.ppm" "$tmp/shown.ppm" 0 $((height - 40 * scale)) "$width" "$height" ||
    fail "the overlay does not show the captured screen one to one"

  # A line of 100 device pixels, drawn with the mouse.
  xdotool mousemove 201 301 click 1
  sleep 0.3
  xdotool mousemove 301 301 click 1
  sleep 0.5

  # F2 saves the figures through the dialog.
  save_through_dialog F2 'Graphische Objekte speichern' "$tmp/figures.txt" "$tmp/figures.txt"
  "$bindir/mensolde-cli" figures "$tmp/figures.txt" > "$tmp/figures.out" || fail "mensolde-cli could not read the figures"
  grep -qP '^Länge :\t100\.00$' "$tmp/figures.out" || { cat "$tmp/figures.out"; fail "the saved line does not measure 100"; }

  # Shift+F2 saves the picture: the screen's size, the desktop's pixels but for the figure.
  # A name without extension becomes a .bmp.
  save_through_dialog shift+F2 'Bildschirm als Grafikdatei speichern' "$tmp/picture" "$tmp/picture.bmp"
  python3 "$tmp/compare.py" "$tmp/desktop.ppm" "$tmp/picture.bmp" 190 290 $((260 + 60 * scale)) $((305 + 20 * scale)) ||
    fail "the saved picture is not the desktop with the figure"

  # "X": without a system tray the converter comes back.
  bar=$(visible '^Messen$' | head -1)
  barwidth=$(xdotool getwindowgeometry "$bar" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
  xdotool mousemove --window "$bar" $((barwidth - 11 * scale)) $((11 * scale)) click 1
  wait_for 20 visible '^ensolde$' || fail "\"X\" did not bring the converter back"
  visible '^Pixel messen$' && fail "the overlay stayed after \"X\""
  kill -0 "$program" 2>/dev/null || fail "the program ended"

  cd "$repo"
  stop_all
  rm -f "$tmp/figures.txt" "$tmp/picture.bmp"
  echo "e2e measuring at scale $scale: OK"
done
