#!/usr/bin/env bash
# How ellipsoid-set compares with ellipsoid-check on a generated body: for
# each size and each kind of run, the set against a check of the same
# document, run in pairs, the median of the pairs' ratios, and the set's
# peak resident memory beside the check's.
#
#   bench/set_speed.sh [RUNS]    (default 5)
set -euo pipefail

runs=${1:-5}
stacks=2 slices=3
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
set_program="$build/ellipsoid-set"

# The kinds of runs: a label and the arguments after the program.
kinds=(
  "width=2 > file|$work/a width=2 >$work/out"
  "width=2 -o file|-o $work/out $work/a width=2"
  "--fit > file|--fit $work/a >$work/out"
  "--rename > file|--rename moon $work/a >$work/out"
)

echo "ellipsoid-set against ellipsoid-check; median of $runs paired runs; $(nproc) cores"
printf '%-28s %10s %10s %7s %12s %12s\n' case set check ratio "set memory" "check memory"
for size in "100 100" "300 300"; do
  read -r s l <<<"$size"
  "$gen" "$s" "$l" ball >"$work/a"
  check_peak=$(/usr/bin/time -f %M "$check" "$work/a" 2>&1 >/dev/null | tail -1)
  for kind in "${kinds[@]}"; do
    label=${kind%%|*} args=${kind#*|}
    read -r ratio t c < <(paired "'$set_program' $args" "'$check' '$work/a' >/dev/null 2>&1")
    peak=$(bash -c "/usr/bin/time -f %M '$set_program' $args" 2>&1 | tail -1)
    printf '%-28s %7d ms %7d ms %7s %8.1f MiB %8.1f MiB\n' "$s x $l $label" $((t / 1000000)) $((c / 1000000)) \
      "$ratio" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$(awk -v k="$check_peak" 'BEGIN { print k / 1024 }')"
  done
  rm -f "$work/a" "$work/out"
done
