#!/usr/bin/env bash
# Starts the program with the shipped catalogue and pictures as its working directory.
set -eu
build=$(cd "${1:-build}" && pwd)
cd "$(dirname "$0")/../data"
if [ -x "$build/app/mensolde" ]; then
  exec "$build/app/mensolde"
fi
# Until the window program exists: a listing and one sample conversion.
"$build/app/mensolde-cli" units | head -n 40
echo "..."
"$build/app/mensolde-cli" convert 1 "#1" "#1"
