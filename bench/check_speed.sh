#!/usr/bin/env bash
# How ellipsoid-check and ellipsoid-merge keep up with the pipe that feeds
# them, and how they scale, in one table. Every row is sampled once per
# round and the rounds interleave the rows, so that the load of the shared
# machine falls on all of them alike; each row gives the median of its
# rounds and their range.
#
#   bench/check_speed.sh [RUNS]    (default 3)
#
# Rows:
#   pipe S x L        `gen S L b | check -` against `gen S L b | cat`
#   2 cores           the 300 x 300 pair with the whole pipeline on CPUs 0 and 1
#   file              `check FILE` against `wc -l FILE`, FILE in the page cache
#   after the input   from the last byte written into the pipe to the checker's exit
#   peak              the checker's peak resident memory, against 12 MiB + 80 B a mass
#   definitions last  peak with everything before the first object moved to the end, against in order
#   merge             `merge A B > FILE` of two 300 x 300 bodies against `cat A B > FILE`, and its peak
#   N bodies          the check of N 2 x 3 bodies merged in one place, 3,200 against 1,600
#   set               ellipsoid-set on 6,400 such bodies against 3,200: a name it suggests a
#                     neighbour for, and --fit
#   comment line      the peak for one comment line of 400 MB
#   NUL bytes         3 GB of NUL bytes from a pipe: the peak, and the time against 1 GB
#   long expression   the peak for a constant whose expression is 100 MB long
#
# ELLIPSOID_BENCH_BUILD=DIR measures the programs built in DIR instead of
# building the Release configuration (to measure an earlier revision).
set -euo pipefail

runs=${1:-3}
stacks=300 slices=300
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
merge="$build/ellipsoid-merge"
set_program="$build/ellipsoid-set"
samples="$work/samples"
mkdir -p "$samples"

# sample KEY VALUE: one sample of a row's figure.
sample() { echo "$2" >>"$samples/$1"; }
ms() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# peak_of FILE: the peak memory /usr/bin/time wrote there, in MiB.
peak_of() { awk 'END { printf "%.1f", $1 / 1024 }' "$1"; }

# A paired sample: the shell commands A and B one after the other, A's
# time, B's time and their ratio under KEY.a, KEY.b, KEY.
pair() {
  local key=$1 a b
  a=$(elapsed_ns bash -c "$2")
  b=$(elapsed_ns bash -c "$3")
  sample "$key.a" "$(ms "$a")"
  sample "$key.b" "$(ms "$b")"
  sample "$key" "$(ratio "$a" "$b")"
}

# The documents. `doc` (300 x 300) comes from common.sh.
"$gen" 300 300 b >"$work/moon"
first=$(awk '/^object$/ { print NR; exit }' "$doc")
{ tail -n +"$first" "$doc"; head -n $((first - 1)) "$doc"; } >"$work/late"
# N bodies of 2 x 3 at one place, merged by the merge itself.
bodies() {
  local n=$1 i parts=()
  mkdir -p "$work/parts$n"
  for ((i = 0; i < n; i++)); do
    "$gen" 2 3 "b$i" >"$work/parts$n/$i"
    parts+=("$work/parts$n/$i")
  done
  "$merge" -o "$work/bodies$n" "${parts[@]}"
  rm -rf "$work/parts$n"
}
for n in 1600 3200 6400; do bodies "$n"; done
# One comment line of 400 MB between two settings.
{
  printf 'air { 0.1 }\n# '
  head -c 400000000 /dev/zero | tr '\0' x
  printf '\ndt { 0.001 }\n'
} >"$work/comment"
# A constant of 100 MB: 1 + 1 + ... + 1.
awk 'BEGIN {
  printf "constant real\n{\n\tname { \"c\" }\n\texpression { 1"
  for (i = 0; i < 25000000; i++) printf " + 1"
  print " }\n}"
}' >"$work/expression"

# round: one sample of every row.
round() {
  local s l n t0 t1 late
  for size in "100 100" "300 300" "600 500"; do
    read -r s l <<<"$size"
    pair "pipe$s" "'$gen' $s $l b | /usr/bin/time -f %M -o '$work/peak' '$check' - >/dev/null 2>&1" \
      "'$gen' $s $l b | cat >/dev/null"
    sample "peak$s" "$(peak_of "$work/peak")"
  done
  pair cores "taskset -c 0,1 bash -c \"'$gen' 300 300 b | '$check' - >/dev/null 2>&1\"" \
    "taskset -c 0,1 bash -c \"'$gen' 300 300 b | cat >/dev/null\""
  cat "$doc" >/dev/null
  pair file "'$check' '$doc' >/dev/null 2>&1" "wc -l '$doc' >/dev/null"
  for size in "300 300" "600 500"; do
    read -r s l <<<"$size"
    { "$gen" "$s" "$l" b; now_ns >"$work/ended"; } | { "$check" - >/dev/null 2>&1 || true; }
    t1=$(now_ns)
    sample "tail$s" "$(ms $((t1 - $(cat "$work/ended"))))"
  done
  /usr/bin/time -f %M -o "$work/peak" "$check" "$work/late" >/dev/null 2>&1 || true
  late=$(peak_of "$work/peak")
  /usr/bin/time -f %M -o "$work/peak" "$check" "$doc" >/dev/null 2>&1 || true
  sample late "$(awk -v a="$late" -v b="$(peak_of "$work/peak")" 'BEGIN { printf "%.2f", a / b }')"
  sample late.a "$late"
  pair merge "/usr/bin/time -f %M -o '$work/peak' '$merge' '$doc' '$work/moon' >'$work/out'" \
    "cat '$doc' '$work/moon' >'$work/out'"
  sample merge.peak "$(peak_of "$work/peak")"
  rm -f "$work/out"
  for n in 1600 3200; do
    t0=$(elapsed_ns bash -c "'$check' '$work/bodies$n' >/dev/null 2>&1 || true")
    sample "bodies$n" "$(ms "$t0")"
  done
  sample bodies "$(ratio "$(tail -n 1 "$samples/bodies3200")" "$(tail -n 1 "$samples/bodies1600")")"
  for n in 3200 6400; do
    t0=$(elapsed_ns bash -c "'$set_program' '$work/bodies$n' wdith=2 >/dev/null 2>&1 || true")
    sample "suggest$n" "$(ms "$t0")"
    t0=$(elapsed_ns bash -c "'$set_program' --fit '$work/bodies$n' >/dev/null 2>&1 || true")
    sample "fit$n" "$(ms "$t0")"
  done
  sample suggest "$(ratio "$(tail -n 1 "$samples/suggest6400")" "$(tail -n 1 "$samples/suggest3200")")"
  sample fit "$(ratio "$(tail -n 1 "$samples/fit6400")" "$(tail -n 1 "$samples/fit3200")")"
  /usr/bin/time -f %M -o "$work/peak" "$check" "$work/comment" >/dev/null 2>&1 || true
  sample comment "$(peak_of "$work/peak")"
  for n in 1 3; do
    t0=$(elapsed_ns bash -c "head -c ${n}000000000 /dev/zero | /usr/bin/time -f %M -o '$work/peak' '$check' - >/dev/null 2>&1 || true")
    sample "nul$n" "$(ms "$t0")"
  done
  sample nul.peak "$(peak_of "$work/peak")"
  sample nul "$(ratio "$(tail -n 1 "$samples/nul3")" "$(tail -n 1 "$samples/nul1")")"
  /usr/bin/time -f %M -o "$work/peak" "$check" "$work/expression" >/dev/null 2>&1 || true
  sample expression "$(peak_of "$work/peak")"
}

for ((r = 0; r < runs; r++)); do round; done

# stat KEY: "median (lowest-highest)" of the row's samples.
stat() {
  sort -g "$samples/$1" | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s (%s-%s)", m, v[1], v[NR] }'
}
target_peak() { awk -v m="$1" 'BEGIN { printf "%.1f", 12 + 80 * m / 1048576 }'; }

echo "ellipsoid-check and ellipsoid-merge; median (range) of $runs interleaved rounds; $(nproc) cores"
printf '%-44s %-34s %s\n' row "median (range)" target
row() { printf '%-44s %-34s %s\n' "$1" "$2" "$3"; }
for size in "100 100" "300 300" "600 500"; do
  read -r s l <<<"$size"
  row "gen | check - / gen | cat, $s x $l" "$(stat "pipe$s")" "<= 1.3"
  row "  check, cat (ms)" "$(stat "pipe$s.a"), $(stat "pipe$s.b")" ""
done
row "the same on 2 cores, 300 x 300" "$(stat cores)" "<= 2.5"
row "a file in the page cache / wc -l" "$(stat file)" "<= 3"
row "  check, wc -l (ms)" "$(stat file.a), $(stat file.b)" ""
row "after the input ends, 300 x 300 (ms)" "$(stat tail300)" "<= 20"
row "after the input ends, 600 x 500 (ms)" "$(stat tail600)" "<= 20"
for size in "100 100" "300 300" "600 500"; do
  read -r s l <<<"$size"
  row "peak memory, $s x $l (MiB)" "$(stat "peak$s")" "<= $(target_peak $((s * l + 3)))"
done
row "definitions at the end / in order, memory" "$(stat late)" "<= 1.5"
row "  definitions at the end (MiB)" "$(stat late.a)" ""
row "merge of two 300 x 300 / cat of both" "$(stat merge)" "<= 1.3"
row "  merge, cat (ms)" "$(stat merge.a), $(stat merge.b)" ""
row "  merge's peak memory (MiB)" "$(stat merge.peak)" "<= 32"
row "N bodies at one place, 3,200 / 1,600" "$(stat bodies)" "<= 2.3"
row "  1,600 and 3,200 (ms)" "$(stat bodies1600), $(stat bodies3200)" ""
row "ellipsoid-set, a suggestion, 6,400 / 3,200" "$(stat suggest)" "<= 2.3"
row "  3,200 and 6,400 (ms)" "$(stat suggest3200), $(stat suggest6400)" ""
row "ellipsoid-set --fit, 6,400 / 3,200" "$(stat fit)" "<= 2.3"
row "  3,200 and 6,400 (ms)" "$(stat fit3200), $(stat fit6400)" ""
row "one 400 MB comment line, peak (MiB)" "$(stat comment)" "<= 32"
row "3 GB of NUL bytes from a pipe, peak (MiB)" "$(stat nul.peak)" "<= 32"
row "  3 GB / 1 GB, time" "$(stat nul)" "3 (linear)"
row "  1 GB and 3 GB (ms)" "$(stat nul1), $(stat nul3)" ""
row "a 100 MB expression, peak (MiB)" "$(stat expression)" "<= 64"
