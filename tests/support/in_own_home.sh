#!/usr/bin/env bash
# Runs a command with a home, XDG folders and runtime folder of its own, in a
# temporary folder removed when the command ends. Whatever the command starts
# inherits them: a session bus, and the services that bus starts on demand (a
# keyring, dconf, the accessibility bus), which otherwise keep their files in
# the home of the user who runs the tests.
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" XDG_DATA_HOME="$tmp/home/.local/share"
export XDG_CONFIG_HOME="$tmp/home/.config" XDG_CACHE_HOME="$tmp/home/.cache" XDG_STATE_HOME="$tmp/home/.local/state"
"$@"
