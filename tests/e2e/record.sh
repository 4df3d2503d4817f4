#!/usr/bin/env bash
# A measurement kept as a record, with the real program on a virtual X screen: calibrated on a
# line of known length, a second line drawn, undone and redone, the last one deleted and the
# deletion undone; F2 saves, and mensolde-cli lists the calibrated lengths without being told
# the factor. Then a third line, the program killed (kill -9) before any save, started again:
# "Messen" offers the figures back, Enter restores them with their calibration.
# $1: the folder of the built mensolde program.
set -euo pipefail

bindir=$(cd "${1:?folder of the mensolde program}" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
source "$(dirname "$0")/common.bash"
need_tools Xvfb xdotool openbox xprop python3 convert display
private_home
unset XDG_SESSION_TYPE WAYLAND_DISPLAY

# save_figures FILE: F2, the name typed, FILE written, the keys the overlay's again.
save_figures() {
  xdotool key F2
  wait_for 20 visible '^Graphische Objekte speichern$' || fail "F2 showed no dialog"
  focus_on "$(visible '^Graphische Objekte speichern$' | head -1)" || fail "the dialog did not get the keyboard"
  xdotool type --delay 20 "$1"
  xdotool key Return
  wait_for 20 test -s "$1" || fail "$1 was not written"
  wait_for 20 test "$(count_visible '^Graphische Objekte speichern$')" -eq 0 || fail "the dialog stayed open"
  wait_for 20 has_focus "$overlay" || fail "the overlay did not get the keyboard back"
}
# lengths FILE: the lengths mensolde-cli lists for the file, one per line.
lengths() { "$bindir/mensolde-cli" figures "$1" | sed -n 's/^Länge :\t//p'; }
start_measuring() {
  xdotool windowactivate --sync "$main"
  xdotool mousemove --window "$main" 47 14 click 1
  wait_for 20 visible '^Pixel messen$' || fail "the overlay did not appear"
  wait_for 20 visible '^Messen$' || fail "the measure bar did not appear"
  overlay=$(visible '^Pixel messen$' | head -1)
}
line() {  # line X1 Y1 X2 Y2
  xdotool mousemove "$1" "$2" click 1
  xdotool mousemove "$3" "$4" click 1
}
# recovery_holds TEXT: the running copy's recovery file holds the text.
recovery_holds() {
  local file
  file=$(find "$XDG_STATE_HOME/mensolde" -maxdepth 1 -name 'figuren-*.txt' 2>/dev/null | head -1)
  [ -n "$file" ] && grep -q "$1" "$file"
}

fail_context="record"
prepare_converter "$repo"
start_display 1024x640 wm
# A plan to measure: a wholly black screen is no picture.
convert -size 1024x640 xc:'#d8cfb8' -depth 8 "$tmp/plan.ppm"
display -window root "$tmp/plan.ppm" &
pids+=($!)
start_mensolde "$bindir"
pass_the_about_box
start_measuring
focus_on "$overlay" || fail "the overlay did not get the keyboard"

# 400 pixels are 10 m: the digits typed on the picture begin the length entry.
line 100 300 500 300
xdotool type --delay 50 10
xdotool key Return
wait_for 20 has_focus "$overlay" || fail "the overlay did not get the keyboard back after the length"
line 100 400 260 400  # 160 pixels: 4 m

xdotool key ctrl+z
save_figures "$tmp/undone.txt"
[ "$(lengths "$tmp/undone.txt")" = "10.00 m" ] || { lengths "$tmp/undone.txt"; fail "Ctrl+Z did not take the second line back"; }
xdotool key ctrl+y
xdotool key Delete
xdotool key ctrl+z
save_figures "$tmp/figures.txt"
[ "$(lengths "$tmp/figures.txt")" = $'10.00 m\n4.00 m' ] ||
  { lengths "$tmp/figures.txt"; fail "the saved record does not hold both lines in metres"; }

# A third line, never saved; the recovery file takes it within a second or two.
line 600 200 600 280  # 80 pixels: 2 m
wait_for 20 recovery_holds 'X2=600' || fail "no recovery file with the third line"
kill -9 "$program"
wait "$program" 2>/dev/null || true
start_mensolde "$bindir"
pass_the_about_box
start_measuring
wait_for 20 visible '^Figuren wiederherstellen$' || fail "the next \"Messen\" did not offer the figures back"
focus_on "$(visible '^Figuren wiederherstellen$' | head -1)" || fail "the question did not get the keyboard"
xdotool key Return
wait_for 20 test "$(count_visible '^Figuren wiederherstellen$')" -eq 0 || fail "Enter did not answer the question"
wait_for 20 has_focus "$overlay" || focus_on "$overlay" || fail "the overlay did not get the keyboard"
save_figures "$tmp/restored.txt"
[ "$(lengths "$tmp/restored.txt")" = $'10.00 m\n4.00 m\n2.00 m' ] ||
  { lengths "$tmp/restored.txt"; fail "Enter did not restore the three lines with their calibration"; }

stop_helpers
echo "e2e record: OK"
