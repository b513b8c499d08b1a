#!/usr/bin/env bash
# Relay benchmark: a 20,000-chunk stream relayed host → page, beside a
# floor of the host's HTTP client and parser on the same stream. See README.md.
#
#   bench/relay/run.sh [TEST_HOOKS_BINARY]     # default build-e2e/host/vanto-desktop-command
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"

if [[ "${1:-}" != "--inside" ]]; then
  build="$root/build-e2e"
  app="${1:-$build/host/vanto-desktop-command}"
  # Only a test-hooks build can be pointed at a loopback server.
  if [[ ! -x "$app" && $# -eq 0 ]]; then "$root/tools/build.sh" e2e; fi
  [[ -x "$app" ]] || { echo "relay bench: no executable at $app" >&2; exit 2; }
  for lib in net/libtvk_net.a commands/libtvk_commands.a libtvk_core.a; do
    [[ -f "$build/host/$lib" ]] || { echo "relay bench: $build/host/$lib is missing (tools/build.sh e2e)" >&2; exit 2; }
  done
  for tool in Xvfb openbox dbus-run-session WebKitWebDriver openssl c++ pkg-config node; do
    command -v "$tool" >/dev/null || { echo "relay bench: $tool is missing" >&2; exit 2; }
  done
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/tvk-relay.XXXXXX")"
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch"/{home,data,config,cache,state,runtime,bin}
  chmod 700 "$scratch/runtime"
  # Copies, so that a rebuild during the run changes nothing under it.
  cp "$app" "$scratch/bin/app"
  # The floor links the same client and parser objects as the host under test.
  c++ -O2 -std=c++20 -pthread -DFMT_SHARED -I"$root/host" -I"$build/generated" $(pkg-config --cflags glib-2.0) \
    -o "$scratch/bin/floor" "$here/floor.cpp" \
    "$build/host/net/libtvk_net.a" "$build/host/commands/libtvk_commands.a" "$build/host/libtvk_core.a" \
    -lcurl -lssl -lcrypto $(pkg-config --libs gtk+-3.0) -lfmt -lidn2
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime" \
    NO_AT_BRIDGE=1 TVK_RELAY_APP="$scratch/bin/app" TVK_RELAY_FLOOR="$scratch/bin/floor" TVK_RELAY_SCRATCH="$scratch" \
    dbus-run-session -- "${BASH_SOURCE[0]}" --inside 2> >(grep --line-buffered -v -E '^dbus-daemon|SpiRegistry' >&2) || status=$?
  exit "$status"
fi

pids=()
cleanup() { for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT
trap 'exit 130' INT TERM

display_file="$TVK_RELAY_SCRATCH/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s "$display_file" ]] && break; sleep 0.05; done
[[ -s "$display_file" ]] || { echo "relay bench: Xvfb did not start" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$display_file")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# The secret store the host may open at start, unlocked with an empty password.
if command -v gnome-keyring-daemon >/dev/null; then
  printf '' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  pids+=($!)
fi
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done
node "$here/measure.mjs"
