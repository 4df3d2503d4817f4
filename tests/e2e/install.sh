#!/usr/bin/env bash
# `cmake --install` puts the program, its data, the desktop entry and the icon where a Linux
# desktop finds them, and the installed program started from a folder without a catalogue
# (as from the menu) finds its data.
# $1: the folder of the built mensolde program (inside the build folder).
set -euo pipefail

build=$(cd "${1:?folder of the mensolde program}/.." && pwd)
source "$(dirname "$0")/common.bash"

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/mensolde bin/mensolde-cli share/mensolde/mens1.txt share/mensolde/mens1tree.bmp \
            share/mensolde/help/index.html share/applications/mensolde.desktop \
            share/icons/hicolor/256x256/apps/mensolde.png; do
  [ -e "$prefix/$file" ] || fail "not installed: $file"
done
grep -q '^Exec=mensolde' "$prefix/share/applications/mensolde.desktop" || fail "desktop entry without Exec"

need_tools Xvfb xdotool
private_home
mkdir -p "$tmp/empty"
start_display 1024x768

# Without the fallback this start would end with "Datei nicht gefunden!".
cd "$tmp/empty"
"$prefix/bin/mensolde" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xdotool search --onlyvisible --name '^über Mensolde$' >/dev/null 2>&1 && { echo "e2e install: OK"; exit 0; }
  xdotool search --onlyvisible --name '^Fehler$' >/dev/null 2>&1 && fail "the installed program did not find its catalogue"
  sleep 0.2
done
fail "the installed program showed nothing"
