#!/usr/bin/env bash
# The real program on a virtual X screen: start-up splash, a conversion typed with the
# keyboard, a second start handing over, "&Ende" saving the settings.
# $1: the folder of the built mensolde program.
set -euo pipefail

bindir=$(cd "${1:?folder of the mensolde program}" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb xdotool openbox xprop python3; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool (see scripts/install-deps.sh)"; exit 1; }
done

tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do echo "window: $(xdotool getwindowname "$w")"; done
  [ -f "$tmp/program.log" ] && cat "$tmp/program.log"
  exit 1
}

# A private home, settings folder, runtime folder and working folder.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$tmp/work"
chmod 700 "$XDG_RUNTIME_DIR"
# The shipped pictures and help, and a catalogue whose numbers this test knows.
cp -r "$repo"/data/. "$tmp/work/"
printf '[Test]\t1\r\nm\t1\r\nProbe\t0.25\r\n' > "$tmp/work/mens1.txt"
store=$XDG_CONFIG_HOME/Harlund/Mensolde.reg
# Settings of an earlier run: the units m (index 1) to Probe (index 3).
mkdir -p "$(dirname "$store")"
printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
  '[HKEY_CURRENT_USER\Software\Harlund\Mensolde]' \
  '"Ausgabe als Bruch"=dword:00000000' '"Stellen"=dword:00000003' '"Stellen Dreisatz"=dword:00000003' \
  '"Zeilen"=dword:0000000a' '"Maximaler Nenner"=dword:00000014' \
  '"Grenzwert"=hex:7b,14,ae,47,e1,7a,84,3f' '"Von"=dword:00000001' '"Zu"=dword:00000003' > "$store"
unset QT_QPA_PLATFORM

# A virtual screen with a window manager (activation and keyboard focus need one).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$tmp/display")
openbox >/dev/null 2>&1 &
pids+=($!)

wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
  local until=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $until ] || return 1
    sleep 0.2
  done
}
visible() { xdotool search --onlyvisible --name "$1"; }
count_visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for 20 wm_ready || fail "the window manager did not start"

cd "$tmp/work"
"$bindir/mensolde" >"$tmp/program.log" 2>&1 &
program=$!
pids+=($program)

# The about box stands alone on the screen until a key closes it.
wait_for 20 visible '^über Mensolde$' || fail "the about box did not appear"
[ "$(count_visible '^ensolde$')" -eq 0 ] || fail "the main window was shown before the about box closed"
about=$(visible '^über Mensolde$' | head -1)
press_key_on_about() {
  xdotool windowactivate --sync "$about" 2>/dev/null && xdotool key space
  sleep 0.5
  [ "$(count_visible '^über Mensolde$')" -eq 0 ]
}
wait_for 20 press_key_on_about || fail "a key did not close the about box"
wait_for 20 visible '^ensolde$' || fail "the main window did not appear after the about box"
[ "$(count_visible '^über Mensolde$')" -eq 0 ] || fail "the about box is still open"
main=$(visible '^ensolde$' | head -1)

# 3 m are 12 Probe. The first activation converted the start value 1.00 (4 Probe), so
# only a conversion of the typed value gives 12.
xdotool windowactivate --sync "$main"
sleep 0.3
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 30 "3"
xdotool key Return
sleep 0.3
# Tab reaches the result list; Ctrl-C copies the newest result to the clipboard.
xdotool key Tab ctrl+c
sleep 0.3
# The clipboard read with plain Xlib calls (no extra tools needed).
clipboard() {
  python3 - <<'PY'
import ctypes, ctypes.util, sys, time
x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XConvertSelection.argtypes = [ctypes.c_void_p] + [ctypes.c_ulong] * 5
x.XPending.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                 ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")
w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
clip = x.XInternAtom(d, b"CLIPBOARD", 0)
utf8 = x.XInternAtom(d, b"UTF8_STRING", 0)
prop = x.XInternAtom(d, b"MENSOLDE_CLIP", 0)
x.XConvertSelection(d, clip, utf8, prop, w, 0)
event = (ctypes.c_int * 64)()
SelectionNotify = 31
deadline = time.time() + 3
while time.time() < deadline:
    if x.XPending(d):
        x.XNextEvent(d, event)
        if event[0] == SelectionNotify:
            break
    else:
        time.sleep(0.02)
else:
    sys.exit("no answer")
t, f, n, a = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
data = ctypes.c_void_p()
x.XGetWindowProperty(d, w, prop, 0, 4096, 1, 0, ctypes.byref(t), ctypes.byref(f), ctypes.byref(n), ctypes.byref(a), ctypes.byref(data))
print(ctypes.string_at(data, n.value).decode("utf-8") if data and n.value else "")
PY
}
result=$(clipboard)
for _ in $(seq 10); do [ "$result" = "12" ] && break; sleep 0.3; result=$(clipboard); done
[ "$result" = "12" ] || fail "result in the history is '$result', expected 12"

# A second start hands over to the running copy and ends without a window of its own.
timeout 15 "$bindir/mensolde" >"$tmp/second.log" 2>&1 || fail "the second start did not end normally"
sleep 0.5
[ "$(count_visible '^ensolde$')" -eq 1 ] || fail "a second main window appeared"
kill -0 "$program" 2>/dev/null || fail "the first copy ended"

# "&Ende" through the main menu (a click on the free background opens it) saves and ends.
grep -q 'FillColor' "$store" && fail "settings were written before any close"
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 3 50 click 1
sleep 0.5
xdotool key e
for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.2; done
kill -0 "$program" 2>/dev/null && fail "the program did not end on \"&Ende\""
wait "$program" || fail "the program ended with an error"
grep -q '"Zu"=dword:00000003' "$store" || fail "settings file lacks the units"
grep -q '"FillColor"=dword:00ff0000' "$store" || fail "settings file lacks the settings"
grep -q '"FMain.Left"=dword:' "$store" || fail "settings file lacks the window positions"
echo "e2e converter: OK"
