# Shared by the benchmark scripts, which source it after setting stacks,
# slices and runs: builds the Release configuration, writes the document of
# that size to a scratch folder, and gives the timing helpers.
#
# ELLIPSOID_ANGLES=auto|native|portable in the environment builds that angle
# arithmetic in build/release-<choice> instead; ELLIPSOID_BENCH_BUILD=DIR
# takes the programs already built in DIR and builds nothing.
#
# Sets: root, angles, gen, check, work (removed on exit), doc, bytes.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
command -v /usr/bin/time >/dev/null || { apt-get update -qq && apt-get install -y -qq time; }
angles=${ELLIPSOID_ANGLES:-auto}
if [ -n "${ELLIPSOID_BENCH_BUILD:-}" ]; then
  build=$(cd "$ELLIPSOID_BENCH_BUILD" && pwd)
elif [ -n "${ELLIPSOID_ANGLES:-}" ]; then
  build="$root/build/release-$angles"
  cmake --preset release -B "$build" -DELLIPSOID_ANGLES="$angles" >/dev/null
  cmake --build "$build" -j 8 >/dev/null
else
  build="$root/build/release"
  cmake --workflow --preset release >/dev/null
fi
gen="$build/ellipsoid-gen"
check="$build/ellipsoid-check"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
doc="$work/doc"
"$gen" "$stacks" "$slices" ball > "$doc"
bytes=$(stat -c %s "$doc")

now_ns() { date +%s%N; }

# elapsed_ns COMMAND...: the wall time of one run in nanoseconds.
elapsed_ns() {
  local start end
  start=$(now_ns)
  "$@"
  end=$(now_ns)
  echo $((end - start))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# single COMMAND: one run to warm up, then RUNS runs; prints the median in
# nanoseconds.
single() {
  local t=() i
  "$1"
  for ((i = 0; i < runs; i++)); do
    t+=("$(elapsed_ns "$1")")
  done
  printf '%s\n' "${t[@]}" | median
}

# paired A B: the shell commands A and B run one after the other, RUNS
# times; prints the median pair as its ratio A / B and its two times in
# nanoseconds: "ratio a b".
paired() {
  local ratios=() i a b
  for ((i = 0; i < runs; i++)); do
    a=$(elapsed_ns bash -c "$1")
    b=$(elapsed_ns bash -c "$2")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f %.0f %.0f\n", a / b, a, b }')")
  done
  printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $0 } END { print v[int((NR + 1) / 2)] }'
}
