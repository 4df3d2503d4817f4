#!/usr/bin/env bash
# The real program on a virtual X screen: start-up splash, a conversion typed with the
# keyboard, units found by typing in the chooser, a second start handing over (and one on
# another display running on its own), "&Ende" saving the settings.
# $1: the folder of the built mensolde program.
set -euo pipefail

bindir=$(cd "${1:?folder of the mensolde program}" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
source "$repo/tests/e2e/common.bash"
need_tools Xvfb xdotool openbox xprop xwininfo xmessage python3

private_home
prepare_converter "$repo"
# A virtual screen with a window manager (activation and keyboard focus need one).
start_display 1280x1024 wm
start_mensolde "$bindir"
pass_the_about_box

# 3 m are 12 Probe. The first activation converted the start value 1.00 (4 Probe), so
# only a conversion of the typed value gives 12.
focus_on "$main" || fail "the main window did not get the keyboard"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 30 "3"
xdotool key Return
found=$(result_is 12) || fail "result in the history is $found, expected 12"

# The unit chooser takes typed words in its search field at once; Enter takes the match.
chooser_active() { [ "$(xdotool getactivewindow)" = "$(visible '^Einheit wählen$' | head -1)" ]; }
pick_to_unit() {  # pick_to_unit WORDS EXPECTED-RESULT
  focus_on "$main" || fail "the main window did not get the keyboard"
  xdotool mousemove --window "$main" 60 54 click 1  # the input line, where result_is starts
  xdotool key z
  wait_for 10 chooser_active || fail "the chooser did not come up active"
  xdotool type --delay 30 "$1"
  xdotool key Return
  wait_for 10 test "$(count_visible '^Einheit wählen$')" -eq 0 || fail "Enter did not close the chooser"
  found=$(result_is "$2") || fail "after choosing '$1' the result is $found, expected $2"
}
pick_to_unit "m" 3
pick_to_unit "PROBE" 12

# With another program in front, a second start brings the running copy to the front and
# ends without a window of its own.
xmessage -title 'Anderes Programm' 'anderes Programm' &
pids+=($!)
wait_for 10 visible '^Anderes Programm$' || fail "the other program's window did not appear"
other=$(visible '^Anderes Programm$' | head -1)
xdotool windowactivate --sync "$other"
[ "$(xdotool getactivewindow)" = "$other" ] || fail "the other program's window could not be activated"
"$bindir/mensolde" >"$tmp/second.log" 2>&1 &
second=$!
pids+=($second)
for _ in $(seq 150); do
  kill -0 "$second" 2>/dev/null || break
  [ -z "$(xdotool search --onlyvisible --pid "$second" 2>/dev/null)" ] || fail "the second start showed a window"
  sleep 0.1
done
wait "$second" || fail "the second start did not end normally"
wait_for 10 test "$(xdotool getactivewindow)" = "$main" || fail "the second start did not bring the main window to the front"
kill -0 "$program" 2>/dev/null || fail "the first copy ended"
grep -q "^Mensolde läuft schon auf der Anzeige $DISPLAY;" "$tmp/second.log" || fail "the second start did not say that it handed over"

# A start on another display is a copy of its own there: it shows its about box and lives.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$tmp/display2" 2>/dev/null &
pids+=($!)
wait_for 10 test -s "$tmp/display2" || fail "the second Xvfb did not start"
other_display=:$(head -1 "$tmp/display2")
(cd "$tmp/work" && DISPLAY=$other_display exec "$bindir/mensolde") >"$tmp/other-display.log" 2>&1 &
elsewhere=$!
pids+=($elsewhere)
wait_for 20 env DISPLAY="$other_display" xdotool search --onlyvisible --name '^über Mensolde$' ||
  fail "a start on another display showed nothing there"
kill -0 "$elsewhere" 2>/dev/null || fail "the start on another display ended"
grep -q 'läuft schon' "$tmp/other-display.log" && fail "the start on another display handed over"
kill "$elsewhere"
wait "$elsewhere" 2>/dev/null || true

# "&Ende" through the main menu (a click on the free background opens it) saves and ends.
grep -q 'FillColor' "$store" && fail "settings were written before any close"
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 3 50 click 1
wait_for 10 menu_shown || fail "a click on the free background opened no menu"
xdotool key e
ended || fail "the program did not end on \"&Ende\""
wait "$program" || fail "the program ended with an error"
grep -q '"Zu"=dword:00000003' "$store" || fail "settings file lacks the units"
grep -q '"ZuName"="Probe"' "$store" || fail "settings file lacks the units' names"
grep -q '"FillColor"=dword:00ff0000' "$store" || fail "settings file lacks the settings"
grep -q '"FMain.Left"=dword:' "$store" || fail "settings file lacks the window positions"
echo "e2e converter: OK"
