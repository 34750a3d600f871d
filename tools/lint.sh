#!/usr/bin/env bash
# Static gates: clang-format must have nothing to change and clang-tidy
# nothing to report, on every C++ source the repository tracks.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.hpp')
mapfile -t units < <(git ls-files '*.cpp')

echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

# clang-tidy reads the compile commands of a build that has every target.
build=build/tidy
cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DELLIPSOID_BUILD_TESTS=ON \
  -DELLIPSOID_BUILD_BENCHMARKS=ON >/dev/null
echo "clang-tidy: ${#units[@]} files"
# Its count of warnings suppressed in system headers is noise; its exit
# status still fails the pipeline.
printf '%s\n' "${units[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>&1 |
  { grep -v '^[0-9]* warnings\? generated\.$' || true; }
echo "lint: clean"
