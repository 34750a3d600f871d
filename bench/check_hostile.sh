#!/usr/bin/env bash
# The checker's cost on documents written to make it work hard: peak
# resident memory for many long constants and for a large body whose
# definitions stand after everything that uses them, and the time for
# blocks full of unknown fields and for one long line at two sizes each
# (linear bookkeeping keeps the ratio near the ratio of the sizes), and the
# peak for a run of NUL bytes with no line end.
#
#   bench/check_hostile.sh [RUNS]    (default 3)
set -euo pipefail

runs=${1:-3}
stacks=300 slices=300
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

peak_kib() { /usr/bin/time -f %M "$check" "$1" 2>&1 >/dev/null | tail -n 1; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
size_mib() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", b / 1048576 }'; }

# constants COUNT TERMS: COUNT constant reals, each a sum of TERMS ones.
constants() {
  awk -v n="$1" -v t="$2" 'BEGIN {
    sum = "1"; for (i = 1; i < t; i++) sum = sum " + 1"
    for (c = 0; c < n; c++) printf "constant real\n{\n\tname { \"c%d\" }\n\texpression { %s }\n}\n", c, sum
  }'
}

# unknown_fields COUNT: one constant block with COUNT fields of distinct unknown names.
unknown_fields() {
  awk -v n="$1" 'BEGIN {
    printf "constant real\n{\n\tname { \"a\" }\n\texpression { 1 }\n"
    for (i = 0; i < n; i++) printf "\tfield%d { 1 }\n", i
    print "}"
  }'
}

echo "peak resident memory of ellipsoid-check"
constants 400 50000 > "$work/constants"
printf '  %-44s %8s MiB input %8s MiB peak\n' "400 constants of 50,000 terms" "$(size_mib "$work/constants")" \
  "$(mib "$(peak_kib "$work/constants")")"
printf '  %-44s %8s MiB input %8s MiB peak\n' "$stacks x $slices in document order" "$(size_mib "$doc")" \
  "$(mib "$(peak_kib "$doc")")"
# Everything before the first object block (settings, constants, templates) moved to the end.
first=$(awk '/^object$/ { print NR; exit }' "$doc")
{ tail -n +"$first" "$doc"; head -n $((first - 1)) "$doc"; } > "$work/late"
printf '  %-44s %8s MiB input %8s MiB peak\n' "$stacks x $slices, definitions at the end" "$(size_mib "$work/late")" \
  "$(mib "$(peak_kib "$work/late")")"
head -c $((10 << 20)) /dev/zero > "$work/nul"
printf '  %-44s %8s MiB input %8s MiB peak\n' "10 MiB of NUL bytes, no line end" "$(size_mib "$work/nul")" \
  "$(mib "$(peak_kib "$work/nul")")"

echo "time for unknown fields in one block, median of $runs runs"
for n in 100000 300000; do
  unknown_fields "$n" > "$work/fields$n"
  run_fields() { "$check" "$work/fields$n" >/dev/null 2>&1 || true; }
  ns=$(single run_fields)
  eval "ns$n=$ns"
  printf '  %-44s %8.0f ms\n' "$n unknown fields" "$(awk -v n="$ns" 'BEGIN { print n / 1e6 }')"
done
awk -v a="$ns100000" -v b="$ns300000" 'BEGIN { printf "  300,000 against 100,000: %.2f times (3 when linear)\n", b / a }'

# long_line MIB: a setting, then a comment line of MIB MiB, then another setting.
long_line() {
  printf 'air { 0.1 }\n# '
  head -c $(($1 << 20)) /dev/zero | tr '\0' x
  printf '\ndt { 0.001 }\n'
}

echo "time for one long line, median of $runs runs"
for mib in 8 64; do
  long_line "$mib" > "$work/line$mib"
  run_line() { "$check" "$work/line$mib" >/dev/null 2>&1 || true; }
  ns=$(single run_line)
  eval "line$mib=$ns"
  printf '  %-44s %8.0f ms\n' "a line of $mib MiB" "$(awk -v n="$ns" 'BEGIN { print n / 1e6 }')"
done
awk -v a="$line8" -v b="$line64" 'BEGIN { printf "  64 MiB against 8 MiB: %.2f times (8 when linear)\n", b / a }'
