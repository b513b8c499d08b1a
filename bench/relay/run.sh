#!/usr/bin/env bash
# Relay benchmark: a 20,000-chunk stream relayed host → page, beside a
# floor of the host's HTTP client and parser on the same stream, host memory
# over 20 streams, then latency, CPU and a burst beside Chromium's fetch of
# the same streams. See README.md.
#
#   bench/relay/run.sh [TEST_HOOKS_BINARY]     # default build-e2e/host/vanto-desktop-command
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../tools/lib/process-groups.sh"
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
  for tool in Xvfb openbox dbus-run-session WebKitWebDriver chromium openssl c++ pkg-config node; do
    command -v "$tool" >/dev/null || { echo "relay bench: $tool is missing" >&2; exit 2; }
  done
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/tvk-relay.XXXXXX")"
  mark_processes
  status=0
  # A step that fails under set -e leaves through here too, with its code.
  trap 'code=$?; [[ $status -ne 0 ]] || status=$code; check_no_leftovers "relay bench" || status=1; rm -rf "$scratch"; exit "$status"' EXIT
  trap 'status=130; exit' INT TERM
  mkdir -p "$scratch"/{home,data,config,cache,state,runtime,bin}
  chmod 700 "$scratch/runtime"
  # Copies, so that a rebuild during the run changes nothing under it.
  cp "$app" "$scratch/bin/app"
  # The floor links the same client and parser objects as the host under test.
  c++ -O2 -std=c++20 -pthread -DFMT_SHARED -I"$root/host" -I"$build/generated" $(pkg-config --cflags glib-2.0) \
    -o "$scratch/bin/floor" "$here/floor.cpp" \
    "$build/host/net/libtvk_net.a" "$build/host/commands/libtvk_commands.a" "$build/host/libtvk_core.a" \
    -lcurl -lssl -lcrypto $(pkg-config --libs gtk+-3.0) -lfmt -lidn2
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime" \
    NO_AT_BRIDGE=1 TVK_RELAY_APP="$scratch/bin/app" TVK_RELAY_FLOOR="$scratch/bin/floor" TVK_RELAY_SCRATCH="$scratch" \
    dbus-run-session -- "${BASH_SOURCE[0]}" --inside 2> >(grep --line-buffered -v -E '^dbus-daemon|SpiRegistry' >&2) || status=$?
  # Latency, CPU and a burst beside Chromium's fetch of the same streams.
  "$here/../lib/page-bench.sh" "relay bench" "$here/rates.mjs" "$app" || status=$?
  exit "$status"
fi

source "$here/../lib/desktop.sh"
start_private_desktop "relay bench"
node "$here/measure.mjs"
