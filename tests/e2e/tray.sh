#!/usr/bin/env bash
# The real program with a system tray (Debian's trayer as the tray host, under openbox): the
# icon with its tip; the close box hides the main window and the program lives on; the
# icon's left-click menu "&Konvertieren" shows it again with its values; "&Ende" from the
# main window's own menus (left and right click) ends the process with every window, also
# with a series window and the rule of three open, and the settings file holds the last
# values. Then at scale factor 2: the windows keep their places on the screen and none is
# larger than the screen.
# $1: the folder of the built mensolde program.
set -euo pipefail

bindir=$(cd "${1:?folder of the mensolde program}" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
source "$repo/tests/e2e/common.bash"
need_tools Xvfb xdotool openbox trayer xprop xwininfo python3

private_home
prepare_converter "$repo"
start_display 1280x1024 wm
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
pids+=($!)
wait_for 20 xdotool search --name '^panel$' || fail "the tray host did not start"
panel=$(xdotool search --name '^panel$' | head -1)

# The program's icon: a window of class "mensolde" embedded in the tray's panel.
tray_icon() { xwininfo -tree -id "$panel" | grep '"mensolde"' | grep -o '0x[0-9a-f]*' | head -1; }
# Absolute place and size of a window: sets wx, wy, ww, wh.
window_box() {
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print "wx=" $4} /Absolute upper-left Y/ {print "wy=" $4}
                                   /Width:/ {print "ww=" $2} /Height:/ {print "wh=" $2}')"
}
tip_shown() {
  for w in $(program_windows); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && return 0
  done
  return 1
}
# Ends the program by "&Ende" of a menu of the main window: left click on its free area
# (main menu) or right click (help menu).
end_through_menu() {
  xdotool windowactivate --sync "$main"
  xdotool mousemove --window "$main" 3 50 click "$1"
  wait_for 10 menu_shown || fail "no menu opened on the main window (button $1)"
  xdotool key e
  ended || fail "the program did not end on \"&Ende\" (button $1)"
  wait "$program" || fail "the program ended with an error"
}
# press_button X Y: a click into the main window (client coordinates); the test then waits for
# what the button does.
press_button() { xdotool windowactivate --sync "$main"; xdotool mousemove --window "$main" "$1" "$2" click 1; }

# --- First run: tray, close box, "&Konvertieren", "&Ende" from the main menu --------------
start_mensolde "$bindir"
pass_the_about_box
wait_for 10 tray_icon || fail "no icon in the tray"
icon=$(tray_icon)
window_box "$icon"
xdotool mousemove $((wx + ww / 2)) $((wy + wh / 2))
xdotool mousemove $((wx + ww / 2 + 1)) $((wy + wh / 2))
wait_for 10 tip_shown || fail "the tray icon shows no tip"

# 3 m are 12 Probe.
focus_on "$main" || fail "the main window did not get the keyboard"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 30 "3"
xdotool key Return
found=$(result_is 12) || fail "the conversion gave $found, not 12"
# Something else on the clipboard, so that only a result list that came back copies "12".
xdotool mousemove --window "$main" 60 54 click 1
xdotool key ctrl+a ctrl+c
wait_for 10 test "$(clipboard)" = 3 || fail "the input line did not copy its value"

# The close box (openbox closes the active window on Alt+F4) only hides the main window.
# The keys go where the window manager sees the window focused, not only active.
focus_on "$main" || fail "the main window did not get the keyboard before Alt+F4"
xdotool key alt+F4
wait_for 10 test "$(count_visible '^Mensolde$')" -eq 0 || fail "the close box did not hide the main window"
wait_for 10 grep -q '"FMain.Left"=dword:' "$store" || fail "closing did not save the settings"
kill -0 "$program" 2>/dev/null || fail "the program ended on the close box"

# The icon's left click opens the main menu; "&Konvertieren" shows the window with its values.
window_box "$icon"
xdotool mousemove $((wx + ww / 2)) $((wy + wh / 2)) click 1
wait_for 10 menu_shown || fail "the icon's left click opened no menu"
xdotool key k
wait_for 10 visible '^Mensolde$' || fail "\"&Konvertieren\" did not show the main window"
main=$(visible '^Mensolde$' | head -1)
found=$(result_is 12) || fail "the main window came back with $found, not its values"

# A series window and the rule of three open, the units exchanged, then "&Ende".
press_button 243 14
wait_for 10 visible '^Reihe$' || fail "the series window did not open"
press_button 68 14
wait_for 10 visible '^Dreisatz$' || fail "the rule of three did not open"
press_button 176 14
window_box "$main"
main_x=$wx main_y=$wy
end_through_menu 1
grep -q '"Von"=dword:00000003' "$store" && grep -q '"Zu"=dword:00000001' "$store" ||
  fail "the settings file lacks the exchanged units"
grep -q '"FList.Left"=dword:' "$store" && grep -q '"FDreisatz.Left"=dword:' "$store" ||
  fail "the settings file lacks the places of the windows opened"

# --- Second run: the stored places at scale factor 2; "&Ende" from the help menu ----------
QT_SCALE_FACTOR=2 start_mensolde "$bindir"
pass_the_about_box
window_box "$main"
[ "$((wx - main_x))" -ge -2 ] && [ "$((wx - main_x))" -le 2 ] && [ "$((wy - main_y))" -ge -2 ] &&
  [ "$((wy - main_y))" -le 2 ] || fail "at scale factor 2 the main window moved from $main_x,$main_y to $wx,$wy"
press_button $((2 * 243)) 28
wait_for 10 visible '^Reihe$' || fail "the series window did not open at scale factor 2"
press_button $((2 * 68)) 28
wait_for 10 visible '^Dreisatz$' || fail "the rule of three did not open at scale factor 2"
focus_on "$main" || fail "the main window did not get the keyboard at scale factor 2"
xdotool key F1
wait_for 10 visible '^Mensolde – Hilfe$' || fail "the help did not open at scale factor 2"
# Every window settles on the screen (a new window is placed once its frame is known); the
# last window found beyond it is named in $beyond.
all_on_screen() {
  for w in $(program_windows); do
    window_box "$w"
    [ "$wx" -ge 0 ] && [ "$wy" -ge 0 ] && [ $((wx + ww)) -le 1280 ] && [ $((wy + wh)) -le 1024 ] || {
      beyond="\"$(xdotool getwindowname "$w")\" at $wx,$wy ${ww}x$wh"
      return 1
    }
  done
}
wait_for 10 all_on_screen || fail "at scale factor 2 $beyond lies beyond the screen"
end_through_menu 3
echo "e2e tray: OK"
