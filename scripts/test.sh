#!/usr/bin/env bash
# Runs every test: the page's type check and unit tests, the native unit tests and the real
# window under Xvfb (through CTest), then the plain web page in headless Chromium.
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
step "native and desktop tests" ctest --test-dir build/native --output-on-failure -j "$(nproc)"
step "web page end to end" npm run --silent test:e2e
if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All test suites passed."
