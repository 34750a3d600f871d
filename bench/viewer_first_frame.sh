#!/usr/bin/env bash
# How soon the page of ellipsoid-check --html shows its first frame in
# headless Chromium (WebGL on SwiftShader), and how long a frame of a turn
# takes then: the median of RUNS fresh loads, beside the page's size. It
# uses the browser tests' driver (tests/browser: npm ci) and the system
# Chromium.
#
#   bench/viewer_first_frame.sh [STACKS] [SLICES] [RUNS]    (default 300 300 5)
set -euo pipefail

stacks=${1:-300}
slices=${2:-300}
runs=${3:-5}

# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

[ -d "$root/tests/browser/node_modules/puppeteer-core" ] || {
  echo "needs the browser tests' driver: (cd tests/browser && npm ci)" >&2
  exit 1
}
page="$work/page.html"
# Status 1 is a document with problems, whose page is written all the same.
status=0
"$check" --html "$page" "$doc" > /dev/null || status=$?
[ "$status" -le 1 ] || exit "$status"
echo "ellipsoid-check --html $stacks x $slices: $(stat -c %s "$page") bytes of page from a $((bytes / 1000000)) MB document"
node "$root/bench/viewer_first_frame.js" "$page" "$runs"
