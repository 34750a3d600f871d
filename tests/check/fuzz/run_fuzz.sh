#!/bin/sh
# Builds the libFuzzer targets of ellipsoid-check (the reader, the checks,
# the summary and the exports, src/check/fuzz/fuzz_reader.cpp) and of
# ellipsoid-merge (tests/check/fuzz/fuzz_merge.cpp) with clang++ in their
# own build directory (the checker's library and the merge's sources
# instrumented for coverage), seeds fresh corpora with small and large
# generated documents and edited ones, and fuzzes both side by side for
# SECONDS seconds (default 60) with a fixed seed. Prints the coverage each
# reached and exits non-zero when a fuzzer finds a crash, a hang or a leak,
# or when a coverage stays below its floor.
#   tests/check/fuzz/run_fuzz.sh [SECONDS]
set -eu

# The least coverage (libFuzzer's "cov:", instrumented edges) a 60 s run
# of each target must reach; the README gives the figures they were set from.
coverage_floor=7500
merge_coverage_floor=1900

seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${ELLIPSOID_FUZZ_BUILD:-$root/build-fuzz}
jobs=${ELLIPSOID_FUZZ_JOBS:-8}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DELLIPSOID_FUZZ=ON -DELLIPSOID_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build "$build" -j "$jobs" --target ellipsoid-gen ellipsoid-check-fuzz ellipsoid-merge-fuzz >/dev/null

# Every run starts from the same seeds and an empty corpus, so that what it
# finds does not depend on the runs before it.
seeds="$build/fuzz-seeds"
corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
log="$build/fuzz.log"
merge_seeds="$build/fuzz-merge-seeds"
merge_corpus="$build/fuzz-merge-corpus"
merge_log="$build/fuzz-merge.log"
rm -rf "$seeds" "$corpus" "$artifacts" "$merge_seeds" "$merge_corpus"
mkdir -p "$seeds" "$corpus" "$artifacts" "$merge_seeds" "$merge_corpus"
gen="$build/ellipsoid-gen"
"$gen" 2 3 ball >"$seeds/ball-2x3"
"$gen" 2 4 e >"$seeds/e-2x4"
"$gen" 3 5 "my body" >"$seeds/my-body-3x5"
"$gen" 2 3 "" >"$seeds/empty-prefix-2x3"
# Large ones: the target reads every input on one to four lexing workers,
# in pieces down to 61 bytes (both chosen from the input's size), so that
# every seed crosses piece boundaries; these two cross them many times, and
# blocks read whole by the stencils with them.
"$gen" 7 7 seven >"$seeds/seven-7x7"
"$gen" 9 9 nine >"$seeds/nine-9x9"
# Edited ones: spaces for tabs, a parallel y axis, a lost brace, a
# truncated document, a width of zero, CR line ends, a long sum and a long
# cross product for the mutations to stretch, and a template field that
# uses another one.
ball="$seeds/ball-2x3"
tr '\t' ' ' <"$ball" >"$seeds/spaces"
sed 's/vector { 0, 1, 0 }/vector { 2, 0, 0 }/' "$ball" >"$seeds/parallel"
sed '0,/^}$/{/^}$/d}' "$ball" >"$seeds/lost-brace"
head -c 9000 "$ball" >"$seeds/truncated"
sed '/"ball width"/{n;s/{ 1 }/{ 0 }/}' "$ball" >"$seeds/flat"
tr '\n' '\r' <"$ball" >"$seeds/cr-line-ends"
sum=$(awk 'BEGIN { s = "1"; for (i = 0; i < 200; i++) s = s " + 1"; print s }')
sed "1s/{ 0.1 }/{ $sum }/" "$ball" >"$seeds/long-sum"
cross=$(awk 'BEGIN { s = "vector { 1, 0, 0 }"; for (i = 0; i < 50; i++) s = s " x vector { 0, 1, 0 }"; print s }')
sed "/\"ball x axis\"/{n;s/{ vector { 1, 0, 0 } }/{ $cross }/}" "$ball" >"$seeds/long-cross"
sed '0,/^\tmass\t*{ [^}]* }/s//\tmass\t\t{ template object{"ball"}.radius * 50 }/' "$ball" >"$seeds/template-field"
# Bodies whose blocks the lexer takes whole by its stencils: enough of each
# kind for a stencil to be learned and used, with turned axes (every term
# of a position counts) and with a block given twice.
"$gen" 4 6 ball >"$seeds/ball-4x6"
sed 's/vector { 1, 0, 0 }/vector { 1, 0.3, 1 }/' "$seeds/ball-4x6" >"$seeds/turned-4x6"
awk '/^connection$/ && !done { copy = 1 } copy { block = block $0 "\n" } copy && /^}$/ { printf "%s\n", block; copy = 0; done = 1 } { print }' \
  "$seeds/ball-4x6" >"$seeds/doubled-4x6"

# The merge's seeds: documents joined by a form feed, which the target
# cuts them at. Two bodies; two of one prefix (refused); settings that
# disagree; a document without a body; three bodies, one edited.
ff=$(printf '\f')
moon="$merge_seeds/moon"
"$gen" 2 3 moon >"$moon"
{ cat "$ball"; printf '%s' "$ff"; cat "$moon"; } >"$merge_seeds/two"
{ cat "$ball"; printf '%s' "$ff"; cat "$ball"; } >"$merge_seeds/one-prefix"
{ cat "$ball"; printf '%s' "$ff"; sed 's/{ 0.001 }/{ 0.002 }/' "$moon"; } >"$merge_seeds/disagree"
{ cat "$ball"; printf '%s' "$ff"; printf 'air { 0.1 }\n'; } >"$merge_seeds/bodiless"
{ cat "$seeds/spaces"; printf '%s' "$ff"; cat "$moon"; printf '%s' "$ff"; "$gen" 3 4 third; } >"$merge_seeds/three"
rm "$moon"

# fuzz TARGET CORPUS SEEDS LOG: runs one fuzzer, its output in LOG, and
# leaves its status in LOG.status.
fuzz() {
  status=0
  "$1" "$2" "$3" -seed=1 \
    -max_total_time="$seconds" -max_len=262144 -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 >"$4" 2>&1 || status=$?
  echo "$status" >"$4.status"
}

# -max_len: a flat chain of some 44,000 terms (about 180 kB) once overflowed
# the evaluator's stack; the fuzzer must be free to build inputs that long.
# The two targets run side by side, in the time of one.
fuzz "$build/src/merge/ellipsoid-merge-fuzz" "$merge_corpus" "$merge_seeds" "$merge_log" &
merge_pid=$!
fuzz "$build/src/check/ellipsoid-check-fuzz" "$corpus" "$seeds" "$log"
wait "$merge_pid"

failed=0
# judge NAME LOG FLOOR: the status and the coverage of one run.
judge() {
  tail -n 12 "$2"
  status=$(cat "$2.status")
  if [ "$status" -ne 0 ]; then
    echo "fuzzing $1 found a problem; inputs are in $artifacts, the log is $2" >&2
    failed=$status
    return
  fi
  coverage=$(sed -n 's/.*[[:space:]]cov: \([0-9][0-9]*\).*/\1/p' "$2" | tail -n 1)
  if [ -z "$coverage" ]; then
    echo "fuzzing $1 reported no coverage; see $2" >&2
    failed=1
    return
  fi
  echo "coverage of $1: $coverage (floor $3)"
  if [ "$coverage" -lt "$3" ]; then
    echo "coverage $coverage of $1 is below the floor of $3" >&2
    failed=1
  fi
}
judge ellipsoid-check "$log" "$coverage_floor"
judge ellipsoid-merge "$merge_log" "$merge_coverage_floor"
exit "$failed"
