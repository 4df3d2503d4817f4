#!/usr/bin/env bash
# Process time of one `mensolde-cli convert` on the shipped catalogue.
# Usage: scripts/bench-cli.sh [BUILD_DIR]   (default: build)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cli="$build/app/mensolde-cli"
catalogue="$root/data/mens1.txt"
[ -x "$cli" ] || { echo "mensolde-cli fehlt: $cli" >&2; exit 1; }
args=(convert --catalogue "$catalogue" --fraction 1 "#1" "#1")
"$cli" "${args[@]}" >/dev/null

if command -v hyperfine >/dev/null 2>&1; then
  quoted=$(printf '%q ' "$cli" "${args[@]}")
  exec hyperfine --warmup 20 --runs 300 -N "$quoted"
fi
runs=300
start=$(date +%s%N)
for _ in $(seq $runs); do "$cli" "${args[@]}" >/dev/null; done
end=$(date +%s%N)
echo "mensolde-cli convert: $(( (end - start) / runs / 1000 )) µs je Aufruf (Mittel über $runs, Schleife mit fork/exec)"
