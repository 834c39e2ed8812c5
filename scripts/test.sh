#!/usr/bin/env bash
# Runs every test: the page's type check and unit tests, the native unit tests and the real
# window under Xvfb (through CTest) with a check that they wrote nothing to the home folder, then
# the plain web page in headless Chromium.
set -uo pipefail
cd "$(dirname "$0")/.."
failed=()
step() {
  local name=$1; shift
  echo "==> $name"
  "$@" || failed+=("$name")
}
step "type check" npx tsc --noEmit -p tsconfig.json
step "page unit tests" npx vitest run
# The native and desktop tests keep their files in homes of their own. They run with HOME in an
# empty folder, and fail the run if they left anything there.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
home_untouched() {
  local left
  left=$(find "$home" -mindepth 1)
  [ -z "$left" ] || { echo "Written to the home folder:"; echo "$left"; return 1; }
}
step "native and desktop tests" env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
  HOME="$home" ctest --test-dir build/native --output-on-failure -j "$(nproc)"
step "nothing written to the home folder" home_untouched
step "web page end to end" npm run --silent test:e2e
if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All test suites passed."
