#!/usr/bin/env bash
# The shell of the page benchmarks: checks the tools, copies the test-hooks
# host and its page build, gives the run a private home, bus and X desktop, and
# runs the node measurement there. Everything started is ended.
#
#   bench/lib/page-bench.sh NAME MEASURE.mjs [TEST_HOOKS_BINARY]
#
# The measurement reads TVK_PAGE_BENCH_APP, TVK_PAGE_BENCH_PAGE and
# TVK_PAGE_BENCH_SCRATCH.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../tools/lib/process-groups.sh"
root="$(cd "$here/../.." && pwd)"

if [[ "${1:-}" != "--inside" ]]; then
  name="$1" measure="$2"
  shift 2
  app="${1:-$root/build-e2e/host/vanto-desktop-command}"
  # The page's bench handle exists only in a test-hooks build.
  if [[ ! -x "$app" && $# -eq 0 ]]; then "$root/tools/build.sh" e2e; fi
  [[ -x "$app" ]] || { echo "$name: no executable at $app" >&2; exit 2; }
  [[ -f "$root/ui/dist-e2e/index.html" ]] || { echo "$name: ui/dist-e2e is missing (tools/build.sh e2e)" >&2; exit 2; }
  for tool in Xvfb openbox dbus-run-session WebKitWebDriver chromium node; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing" >&2; exit 2; }
  done
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/tvk-page-bench.XXXXXX")"
  mark_processes
  status=0
  trap 'check_no_leftovers "$name" || status=1; rm -rf "$scratch"; exit "$status"' EXIT
  trap 'status=130; exit' INT TERM
  mkdir -p "$scratch"/{home,data,config,cache,state,runtime,bin,page}
  chmod 700 "$scratch/runtime"
  # Copies, so that a rebuild during the run changes nothing under it.
  cp "$app" "$scratch/bin/app"
  cp -r "$root/ui/dist-e2e/." "$scratch/page/"
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u WEBKIT_DISABLE_DMABUF_RENDERER \
    HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime" \
    NO_AT_BRIDGE=1 TVK_PAGE_BENCH_APP="$scratch/bin/app" TVK_PAGE_BENCH_PAGE="$scratch/page" TVK_PAGE_BENCH_SCRATCH="$scratch" \
    dbus-run-session -- "${BASH_SOURCE[0]}" --inside "$name" "$measure" 2> >(grep --line-buffered -v -E '^dbus-daemon|SpiRegistry' >&2) || status=$?
  exit "$status"
fi

source "$here/desktop.sh"
start_private_desktop "$2"
node --experimental-websocket --no-warnings "$3"
