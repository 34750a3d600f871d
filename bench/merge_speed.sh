#!/usr/bin/env bash
# How ellipsoid-merge compares with cat on two generated bodies: for each
# size, `ellipsoid-merge a b > out` against `cat a b > out`, run in pairs,
# the median of the pairs' ratios, and the merge's peak resident memory.
#
#   bench/merge_speed.sh [RUNS]    (default 5)
set -euo pipefail

runs=${1:-5}
stacks=2 slices=3
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
merge="$build/ellipsoid-merge"

echo "ellipsoid-merge against cat on two bodies; median of $runs paired runs; $(nproc) cores"
printf '%-12s %10s %10s %10s %7s %12s\n' case bytes merge cat ratio "peak memory"
for size in "100 100" "300 300"; do
  read -r s l <<<"$size"
  "$gen" "$s" "$l" ball >"$work/a"
  "$gen" "$s" "$l" moon >"$work/b"
  total=$(($(stat -c %s "$work/a") + $(stat -c %s "$work/b")))
  read -r ratio m c < <(paired "'$merge' '$work/a' '$work/b' >'$work/out'" "cat '$work/a' '$work/b' >'$work/out'")
  peak=$(/usr/bin/time -f %M "$merge" "$work/a" "$work/b" 2>&1 >/dev/null)
  printf '%-12s %10d %7d ms %7d ms %7s %8.1f MiB\n' "$s x $l" "$total" $((m / 1000000)) $((c / 1000000)) "$ratio" \
    "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
  rm -f "$work/a" "$work/b" "$work/out"
done
