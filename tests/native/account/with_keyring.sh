#!/usr/bin/env bash
# Runs a command inside a private D-Bus session in a temporary home, so tests
# never touch the user's own keyring. With --locked the session's keyring is
# never unlocked (it has no collection to store into); otherwise gnome-keyring
# starts unlocked with an empty login keyring (password "pw"). With --display
# the keyring's unlock prompts show on the display (a virtual one, under
# xvfb-run), where nobody answers them; otherwise nothing can show them.
set -euo pipefail
unlock=1
keep_display=0
while [ $# -gt 0 ]; do
  case "$1" in
    --locked) unlock=0; shift ;;
    --display) keep_display=1; shift ;;
    *) break ;;
  esac
done
unset WAYLAND_DISPLAY
if [ "$keep_display" = 0 ]; then unset DISPLAY; fi
own_home="$(dirname "$0")/../../support/in_own_home.sh"
if [ "$unlock" = 1 ]; then
  exec "$own_home" dbus-run-session -- bash -c \
    'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$@"' keyring "$@"
fi
exec "$own_home" dbus-run-session -- "$@"
