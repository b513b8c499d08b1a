#!/usr/bin/env bash
# Runs a command inside a private D-Bus session that has an unlocked GNOME
# Keyring as its Secret Service, with a throw-away home, so credential tests
# run for real and never touch the user's own keyring.
#   host/tests/platform/run-with-keyring.sh build/host/platform/tvk_platform_tests
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0700 "$scratch/runtime"

HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime" \
TVK_REQUIRE_KEYRING=1 \
dbus-run-session -- bash -c '
  set -euo pipefail
  # The password only unlocks this throw-away keyring.
  printf %s tvk-test | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
  keyring=$!
  for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
  status=0
  "$@" || status=$?
  kill "$keyring" 2>/dev/null || true
  wait "$keyring" 2>/dev/null || true
  exit "$status"
' run-with-keyring "$@"
