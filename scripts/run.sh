#!/usr/bin/env bash
# Starts the application window, or, with no display to show it on, serves the editor
# as a plain web page on the loopback address.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/native/src/TQ-Orvane "$@"
fi
echo "No display found: serving the editor as a plain web page instead."
exec node scripts/serve.mjs build/ui "${PORT:-5180}"
