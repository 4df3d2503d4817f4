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
echo "10 römische Fuß in Meter:"
"$build/app/mensolde-cli" convert 10 "Fuß, pes (Rom)" "Meter"
echo "1 Meter in römischen Fuß, als Bruch:"
"$build/app/mensolde-cli" convert --fraction 1 "Meter" "Fuß, pes (Rom)"
