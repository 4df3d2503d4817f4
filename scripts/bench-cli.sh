#!/usr/bin/env bash
# Time of one `mensolde-cli convert` on the shipped catalogue, side by side in one run with
# a process that does nothing (/bin/true): the absolute times and their ratio; with valgrind
# also the instructions of one run, which do not depend on the load of the machine.
# Usage: scripts/bench-cli.sh [BUILD_DIR] [OTHER_CLI ...]   (default: build)
#   OTHER_CLI: further mensolde-cli programs (e.g. an older build) timed in the same run.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift $(( $# > 0 ? 1 : 0 ))
clis=("$build/app/mensolde-cli" "$@")
catalogue="$root/data/mens1.txt"
nothing=/bin/true
args=(convert --catalogue "$catalogue" --fraction 1 "#1" "#1")
for cli in "${clis[@]}"; do
  [ -x "$cli" ] || { echo "mensolde-cli fehlt: $cli" >&2; exit 1; }
  "$cli" "${args[@]}" >/dev/null
done

if command -v valgrind >/dev/null 2>&1; then
  for program in "${clis[@]}" "$nothing"; do
    if [ "$program" = "$nothing" ]; then run=("$nothing"); else run=("$program" "${args[@]}"); fi
    count=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "${run[@]}" 2>&1 >/dev/null |
            sed -n 's/.*refs: *//p')
    echo "$program: ${count:-?} Befehle je Aufruf"
  done
  echo
fi

if command -v hyperfine >/dev/null 2>&1; then
  commands=()
  for cli in "${clis[@]}"; do commands+=("$(printf '%q ' "$cli" "${args[@]}")"); done
  commands+=("$nothing")
  json=$(mktemp)
  trap 'rm -f "$json"' EXIT
  hyperfine --warmup 20 --runs 300 -N --export-json "$json" "${commands[@]}"
  python3 - "$json" <<'EOF'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
nothing = results[-1]
print(f"\n{'Programm':<48} {'Mittel':>9} {'Median':>9}   × /bin/true (Mittel, Median)")
for r in results:
    name = r["command"].split()[0].replace("\\", "")
    name = name if len(name) <= 48 else "…" + name[-47:]
    print(f"{name:<48} {r['mean'] * 1e3:6.3f} ms {r['median'] * 1e3:6.3f} ms"
          f"   {r['mean'] / nothing['mean']:.2f}, {r['median'] / nothing['median']:.2f}")
EOF
  exit 0
fi

# Without hyperfine: a loop with fork/exec, each program in turn, the same number of runs.
runs=300
declare -A total
for program in "${clis[@]}" "$nothing"; do total[$program]=0; done
for _ in $(seq 10); do
  for program in "${clis[@]}" "$nothing"; do
    start=$(date +%s%N)
    for _ in $(seq $((runs / 10))); do
      if [ "$program" = "$nothing" ]; then "$nothing"; else "$program" "${args[@]}" >/dev/null; fi
    done
    total[$program]=$(( total[$program] + $(date +%s%N) - start ))
  done
done
for program in "${clis[@]}" "$nothing"; do
  awk -v name="$program" -v t="${total[$program]}" -v n="${total[$nothing]}" -v runs=$runs \
    'BEGIN { printf "%s: %.0f µs je Aufruf, %.2f × /bin/true\n", name, t / runs / 1000, t / n }'
done
