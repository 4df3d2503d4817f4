# What the end-to-end tests share; sourced after `set -euo pipefail`. Gives a private
# temporary folder $tmp, helper processes ended by their ids when the test ends, a virtual
# X screen (with a window manager when asked), waiting, and the clipboard.

e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tmp=$(mktemp -d)
pids=()
# Ends the helpers started so far, the newest first, and waits for them.
stop_helpers() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
cleanup() {
  stop_helpers
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# $fail_context (e.g. "scale 2") is named in the message; the logs in $tmp are shown.
fail() {
  echo "FAIL${fail_context:+ ($fail_context)}: $*"
  if [ -n "${DISPLAY:-}" ]; then
    for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do echo "window: $(xdotool getwindowname "$w")"; done
  fi
  local log
  for log in "$tmp"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -40 "$log"; }
  done
  exit 1
}

need_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (see scripts/install-deps.sh)"; exit 1; }
  done
}

# A private home, settings, state and runtime folder; no platform forced from outside.
private_home() {
  export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_STATE_HOME=$tmp/home/.local/state XDG_RUNTIME_DIR=$tmp/run
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset QT_QPA_PLATFORM QT_SCALE_FACTOR
}

not() { ! "$@"; }

wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
  local until=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $until ] || return 1
    sleep 0.1
  done
}

# focus_on WINDOW: makes WINDOW active and waits until the server gives it the keyboard, so
# that the keys sent next reach it.
focus_on() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
  wait_for 10 has_focus "$1"
}
has_focus() { [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$1" ]; }

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }

# start_display WIDTHxHEIGHT [wm]: Xvfb on a free display, openbox on it with "wm".
# -noreset: by default the server resets whenever its last client leaves, and refuses a
# client that arrives meanwhile (a probe, or xdotool, leaving as the program connects).
start_display() {
  : >"$tmp/display"  # a round before may have left its number
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$tmp/display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  [ -s "$tmp/display" ] || fail "Xvfb did not start"
  export DISPLAY=:$(head -1 "$tmp/display")
  wait_for 10 xprop -root || fail "Xvfb on $DISPLAY does not answer"
  if [ "${2:-}" = wm ]; then
    openbox >/dev/null 2>&1 &
    pids+=($!)
    wait_for 20 wm_ready || fail "the window manager did not start"
  fi
}

visible() { xdotool search --onlyvisible --name "$1"; }
# Windows of the program on the screen (tips and menus included).
program_windows() { xdotool search --onlyvisible --class '^mensolde$' 2>/dev/null || true; }
# True once a menu of the program is open: a key sent before would go to the window below.
# Qt 6.4 types its menus as "normal" windows the window manager never sees (override-redirect);
# tips are the other such windows, and typed as tips.
menu_shown() {
  local w type
  for w in $(program_windows); do
    type=$(xprop -id "$w" _NET_WM_WINDOW_TYPE)
    case $type in
      *_POPUP_MENU* | *_DROPDOWN_MENU*) return 0 ;;
      *_TOOLTIP*) ;;
      *) xwininfo -id "$w" | grep -q 'Override Redirect State: yes' && return 0 ;;
    esac
  done
  return 1
}
count_visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
clipboard() { python3 "$e2e_dir/clipboard.py"; }

# The working folder with the shipped pictures and help and a catalogue whose numbers the
# tests know ([Test], m, Probe = 0.25 m), and the settings of an earlier run converting
# m (index 1) into Probe (index 3). Sets $store.
prepare_converter() {
  local repo=$1
  mkdir -p "$tmp/work"
  cp -r "$repo"/data/. "$tmp/work/"
  printf '[Test]\t1\r\nm\t1\r\nProbe\t0.25\r\n' > "$tmp/work/mens1.txt"
  store=$XDG_CONFIG_HOME/Harlund/Mensolde.reg
  mkdir -p "$(dirname "$store")"
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Harlund\Mensolde]' \
    '"Ausgabe als Bruch"=dword:00000000' '"Stellen"=dword:00000003' '"Stellen Dreisatz"=dword:00000003' \
    '"Zeilen"=dword:0000000a' '"Maximaler Nenner"=dword:00000014' \
    '"Grenzwert"=hex:7b,14,ae,47,e1,7a,84,3f' '"Von"=dword:00000001' '"Zu"=dword:00000003' > "$store"
}

# start_mensolde BINDIR: the program in the working folder; sets $program.
start_mensolde() {
  (cd "$tmp/work" && exec "$1/mensolde") >"$tmp/program.log" 2>&1 &
  program=$!
  pids+=($program)
}

# The about box stands alone on the screen until a key closes it; then the main window
# appears. Sets $main.
pass_the_about_box() {
  wait_for 20 visible '^über Mensolde$' || fail "the about box did not appear"
  [ "$(count_visible '^Mensolde$')" -eq 0 ] || fail "the main window was shown before the about box closed"
  about=$(visible '^über Mensolde$' | head -1)
  wait_for 20 press_key_on_about || fail "a key did not close the about box"
  wait_for 20 visible '^Mensolde$' || fail "the main window did not appear after the about box"
  [ "$(count_visible '^über Mensolde$')" -eq 0 ] || fail "the about box is still open"
  main=$(visible '^Mensolde$' | head -1)
}
press_key_on_about() {
  focus_on "$about" && xdotool key space && wait_for 5 test "$(count_visible '^über Mensolde$')" -eq 0
}

# result_is TEXT: the newest result, as Ctrl-C on the result list copies it, is TEXT (Tab
# leads there from the input line). Waits for the copy; a test makes sure that what was on
# the clipboard before differs from TEXT. Says what it found when it is not TEXT.
result_is() {
  focus_on "$main" || { echo "(the main window did not get the keyboard)"; return 1; }
  xdotool key Tab ctrl+c
  wait_for 10 clipboard_is "$1" || { echo "'$(clipboard 2>/dev/null)'"; return 1; }
}
clipboard_is() { [ "$(clipboard)" = "$1" ]; }

# True once the program's process has gone (waits up to 10 s).
ended() {
  for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.2; done
  ! kill -0 "$program" 2>/dev/null
}
