#!/bin/sh
# Builds the libFuzzer target of ellipsoid-check's reader with clang++ in its
# own build directory (the checker's library instrumented for coverage),
# seeds a fresh corpus with small generated documents and edited ones, and
# fuzzes for SECONDS seconds (default 60) with a fixed seed. Prints the
# coverage reached and exits non-zero when the fuzzer finds a crash, a hang
# or a leak, or when the coverage stays below the floor.
#   tests/check/fuzz/run_fuzz.sh [SECONDS]
set -eu

# The least coverage (libFuzzer's "cov:", instrumented edges) a 60 s run
# must reach; the README gives the figure it was set from.
coverage_floor=3300

seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${ELLIPSOID_FUZZ_BUILD:-$root/build-fuzz}
jobs=${ELLIPSOID_FUZZ_JOBS:-8}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DELLIPSOID_FUZZ=ON -DELLIPSOID_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build "$build" -j "$jobs" --target ellipsoid-gen ellipsoid-check-fuzz >/dev/null

# Every run starts from the same seeds and an empty corpus, so that what it
# finds does not depend on the runs before it.
seeds="$build/fuzz-seeds"
corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
log="$build/fuzz.log"
rm -rf "$seeds" "$corpus" "$artifacts"
mkdir -p "$seeds" "$corpus" "$artifacts"
gen="$build/ellipsoid-gen"
"$gen" 2 3 ball >"$seeds/ball-2x3"
"$gen" 2 4 e >"$seeds/e-2x4"
"$gen" 3 5 "my body" >"$seeds/my-body-3x5"
"$gen" 2 3 "" >"$seeds/empty-prefix-2x3"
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

# -max_len: a flat chain of some 44,000 terms (about 180 kB) once overflowed
# the evaluator's stack; the fuzzer must be free to build inputs that long.
status_file="$build/fuzz.status"
rm -f "$status_file"
{
  status=0
  "$build/src/check/ellipsoid-check-fuzz" "$corpus" "$seeds" -seed=1 \
    -max_total_time="$seconds" -max_len=262144 -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 || status=$?
  echo "$status" >"$status_file"
} 2>&1 | tee "$log"
status=$(cat "$status_file")
if [ "$status" -ne 0 ]; then
  echo "fuzzing found a problem; inputs are in $artifacts" >&2
  exit "$status"
fi

coverage=$(sed -n 's/.*[[:space:]]cov: \([0-9][0-9]*\).*/\1/p' "$log" | tail -n 1)
if [ -z "$coverage" ]; then
  echo "fuzzing reported no coverage; see $log" >&2
  exit 1
fi
echo "coverage: $coverage (floor $coverage_floor)"
if [ "$coverage" -lt "$coverage_floor" ]; then
  echo "coverage $coverage is below the floor of $coverage_floor" >&2
  exit 1
fi
