#!/usr/bin/env bash
# Wall time and peak memory of ellipsoid-check on a generated document:
# the median of RUNS runs, and the peak resident set of one more, beside
# the document's size (memory should follow the masses, not the bytes).
#
#   bench/check_speed.sh [STACKS] [SLICES] [RUNS]    (default 300 300 5)
set -euo pipefail

stacks=${1:-300}
slices=${2:-300}
runs=${3:-5}

# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

check_doc() { "$check" "$doc" > /dev/null; }
wall_ns=$(single check_doc)
peak_kib=$(/usr/bin/time -f %M "$check" "$doc" 2>&1 >/dev/null | tail -n 1)

echo "ellipsoid-check $stacks x $slices: $((bytes / 1000000)) MB document; median of $runs runs"
awk -v n="$wall_ns" 'BEGIN { printf "wall time   %.2f s\n", n / 1e9 }'
awk -v k="$peak_kib" 'BEGIN { printf "peak memory %.1f MB\n", k / 1024 }'
