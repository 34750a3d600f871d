#!/usr/bin/env bash
# Throughput of ellipsoid-gen against cat moving the same document over the
# same sink, and its peak memory. Prints one table of medians and ratios.
#
#   [ELLIPSOID_ANGLES=native|portable] bench/throughput.sh [STACKS] [SLICES] [RUNS]    (default 300 300 7)
set -euo pipefail

stacks=${1:-300}
slices=${2:-300}
runs=${3:-7}

# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
out="$work/out"

gen_pipe() { "$gen" "$stacks" "$slices" ball | cat > /dev/null; }
cat_pipe() { cat "$doc" | cat > /dev/null; }
gen_file() { "$gen" "$stacks" "$slices" ball > "$out"; }
cat_file() { cat "$doc" > "$out"; }
gen_null() { "$gen" "$stacks" "$slices" ball > /dev/null; }
# Fifty whole runs of the smallest lattice: the start-up cost, with the
# timer's own cost spread over them.
gen_tiny() { local k; for ((k = 0; k < 50; k++)); do "$gen" 2 3 ball > /dev/null; done; }

# pair A B: each run of A is followed by one of B, so that both see the same
# machine; prints "median_A median_B".
pair() {
  local a=() b=() i
  "$1"; "$2"
  for ((i = 0; i < runs; i++)); do
    a+=("$(elapsed_ns "$1")")
    b+=("$(elapsed_ns "$2")")
  done
  echo "$(printf '%s\n' "${a[@]}" | median) $(printf '%s\n' "${b[@]}" | median)"
}

peak_kib() { /usr/bin/time -f %M "$gen" "$1" "$2" ball 2>&1 >/dev/null | tail -n 1; }

read -r pipe_gen pipe_cat < <(pair gen_pipe cat_pipe)
read -r file_gen file_cat < <(pair gen_file cat_file)
null_gen=$(single gen_null)
small_kib=$(peak_kib 20 20)
large_kib=$(peak_kib 600 500)
tiny_gen=$(single gen_tiny)

ms() { awk -v n="$1" 'BEGIN { printf "%.1f ms", n / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "ellipsoid-gen $stacks x $slices ($angles angles): $((bytes / 1000000)) MB document; $(nproc) cores; median of $runs runs"
printf '%-44s %12s %12s %8s\n' "case" "generator" "cat" "ratio"
printf '%-44s %12s %12s %8s\n' "1. through a pipe (| cat > /dev/null)" "$(ms "$pipe_gen")" "$(ms "$pipe_cat")" \
  "$(ratio "$pipe_gen" "$pipe_cat")"
printf '%-44s %12s %12s %8s\n' "2. into a file (> out)" "$(ms "$file_gen")" "$(ms "$file_cat")" \
  "$(ratio "$file_gen" "$file_cat")"
printf '%-44s %12s\n' "3. to /dev/null" "$(awk -v b="$bytes" -v n="$null_gen" 'BEGIN { printf "%.0f MB/s", b / n * 1e3 }')"
printf '%-44s %12s\n' "4. peak resident memory at 20 x 20" "$small_kib KiB"
printf '%-44s %12s\n' "   peak resident memory at 600 x 500" "$large_kib KiB"
printf '%-44s %12s\n' "5. a whole 2 x 3 run (start-up)" "$(ms $((tiny_gen / 50)))"
