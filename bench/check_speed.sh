#!/usr/bin/env bash
# Wall time and peak memory of ellipsoid-check on a generated document:
# the median of RUNS runs, and the peak resident set of one more, beside
# the document's size (memory should follow the masses, not the bytes).
#
#   bench/check_speed.sh [STACKS] [SLICES] [RUNS]    (default 300 300 5)
set -euo pipefail

stacks=${1:-300}
slices=${2:-300}
runs=${3:-5}

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
command -v /usr/bin/time >/dev/null || { apt-get update -qq && apt-get install -y -qq time; }
cmake --workflow --preset release >/dev/null
gen="$root/build/release/ellipsoid-gen"
check="$root/build/release/ellipsoid-check"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
doc="$work/doc"
"$gen" "$stacks" "$slices" ball > "$doc"
bytes=$(stat -c %s "$doc")

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

"$check" "$doc" > /dev/null  # warms the page cache
times=()
for ((i = 0; i < runs; i++)); do
  start=$(now_ns)
  "$check" "$doc" > /dev/null
  end=$(now_ns)
  times+=($((end - start)))
done
wall_ns=$(printf '%s\n' "${times[@]}" | median)
peak_kib=$(/usr/bin/time -f %M "$check" "$doc" 2>&1 >/dev/null | tail -n 1)

echo "ellipsoid-check $stacks x $slices: $((bytes / 1000000)) MB document; median of $runs runs"
awk -v n="$wall_ns" 'BEGIN { printf "wall time   %.2f s\n", n / 1e9 }'
awk -v k="$peak_kib" 'BEGIN { printf "peak memory %.1f MB\n", k / 1024 }'
