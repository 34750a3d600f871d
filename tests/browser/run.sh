#!/usr/bin/env bash
# Runs the browser tests of ellipsoid-check --html, for CTest: ELLIPSOID_GEN
# and ELLIPSOID_CHECK name the built programs. Without Chromium, Node.js or
# the test's node_modules the tests are skipped (status 77) with a word on
# how to install them; under CI=true that fails instead.
set -u
cd "$(dirname "$0")"

missing() {
  if [ "${CI:-}" = true ]; then
    echo "browser tests cannot run: $1" >&2
    exit 1
  fi
  echo "browser tests skipped: $1" >&2
  exit 77
}

command -v node >/dev/null || missing "no Node.js; install it with: apt-get install nodejs npm"
chromium=${CHROMIUM_PATH:-$(command -v chromium || command -v chromium-browser || true)}
[ -n "$chromium" ] && [ -x "$chromium" ] || missing "no Chromium; install it with: apt-get install chromium"
[ -d node_modules/puppeteer-core ] || missing "no node_modules; install them with: (cd tests/browser && npm ci)"
export CHROMIUM_PATH=$chromium
exec node --test --test-concurrency=1 viewer.test.js problems.test.js navigation.test.js keyboard.test.js colour.test.js slice.test.js faults.test.js motion.test.js
