#!/usr/bin/env bash
# How ellipsoid-check keeps up with the generator that feeds it: for each
# size, `ellipsoid-gen S L b | ellipsoid-check` against
# `ellipsoid-gen S L b | cat > /dev/null`, run in pairs, with the median of
# the pairs' ratios; the checker's peak resident memory on the document and
# its cost per mass; and the 300 x 300 pair again on two cores.
#
#   bench/check_speed.sh [RUNS]    (default 5)
set -euo pipefail

runs=${1:-5}
stacks=2 slices=3
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

# pair_ratio STACKS SLICES [CORES]: the median ratio of RUNS paired runs.
pair_ratio() {
  local s=$1 l=$2 cores=${3:-} pin=() i a b ratios=()
  [ -n "$cores" ] && pin=(taskset -c "$cores")
  for ((i = 0; i < runs; i++)); do
    a=$(elapsed_ns "${pin[@]}" bash -c "'$gen' $s $l b | '$check' >/dev/null 2>&1")
    b=$(elapsed_ns "${pin[@]}" bash -c "'$gen' $s $l b | cat >/dev/null")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f %.0f %.0f\n", a / b, a, b }')")
  done
  printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }'
}

echo "ellipsoid-check against cat behind ellipsoid-gen; median of $runs paired runs; $(nproc) cores"
printf '%-22s %10s %10s %7s %12s %14s\n' case check cat ratio "peak memory" "per mass"
for size in "100 100" "300 300" "600 500"; do
  read -r s l <<<"$size"
  read -r ratio a b <<<"$(pair_ratio "$s" "$l")"
  "$gen" "$s" "$l" b | /usr/bin/time -o "$work/peak" -f %M "$check" >/dev/null 2>&1 || true
  peak=$(tail -n 1 "$work/peak")
  masses=$((s * l + 3))
  printf '%-22s %8.0f ms %8.0f ms %7s %9.1f MiB %10.0f bytes\n' "$s x $l" "$(awk -v n="$a" 'BEGIN{print n/1e6}')" \
    "$(awk -v n="$b" 'BEGIN{print n/1e6}')" "$ratio" "$(awk -v k="$peak" 'BEGIN{print k/1024}')" \
    "$(awk -v k="$peak" -v m="$masses" 'BEGIN{print k*1024/m}')"
done
read -r ratio a b <<<"$(pair_ratio 300 300 0,1)"
printf '%-22s %8.0f ms %8.0f ms %7s\n' "300 x 300 on 2 cores" "$(awk -v n="$a" 'BEGIN{print n/1e6}')" \
  "$(awk -v n="$b" 'BEGIN{print n/1e6}')" "$ratio"
