#!/bin/sh
# Builds the libFuzzer target of ellipsoid-check's reader with clang++ in its
# own build directory, seeds a corpus with small generated documents and a
# few edited ones, and fuzzes for SECONDS seconds (default 60). Exits
# non-zero when the fuzzer finds a crash, a hang or a leak.
#   tests/check/fuzz/run_fuzz.sh [SECONDS]
set -eu

seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${ELLIPSOID_FUZZ_BUILD:-$root/build-fuzz}
jobs=${ELLIPSOID_FUZZ_JOBS:-8}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DELLIPSOID_FUZZ=ON -DELLIPSOID_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all" >/dev/null
cmake --build "$build" -j "$jobs" --target ellipsoid-gen ellipsoid-check-fuzz >/dev/null

seeds="$build/fuzz-seeds"
corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus" "$artifacts"
gen="$build/ellipsoid-gen"
"$gen" 2 3 ball >"$seeds/ball-2x3"
"$gen" 2 4 e >"$seeds/e-2x4"
"$gen" 3 5 "my body" >"$seeds/my-body-3x5"
"$gen" 2 3 "" >"$seeds/empty-prefix-2x3"
# Edited ones: spaces for tabs, a parallel y axis, a lost brace, a
# truncated document, a width of zero.
tr '\t' ' ' <"$seeds/ball-2x3" >"$seeds/spaces"
sed 's/vector { 0, 1, 0 }/vector { 2, 0, 0 }/' "$seeds/ball-2x3" >"$seeds/parallel"
sed '0,/^}$/{/^}$/d}' "$seeds/ball-2x3" >"$seeds/lost-brace"
head -c 9000 "$seeds/ball-2x3" >"$seeds/truncated"
sed '/"ball width"/{n;s/{ 1 }/{ 0 }/}' "$seeds/ball-2x3" >"$seeds/flat"

# The seeds are up to 40 kB; longer inputs add time, not coverage.
status=0
"$build/src/check/ellipsoid-check-fuzz" "$corpus" "$seeds" \
  -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts/" -print_final_stats=1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "fuzzing found a problem; inputs are in $artifacts" >&2
fi
exit "$status"
