#!/usr/bin/env bash
# Chat benchmark: open a 2,000-message conversation and stream into it, in our
# host and in Chromium on the same page build. See README.md.
#
#   bench/chat/run.sh [TEST_HOOKS_BINARY]     # default build-e2e/host/vanto-desktop-command
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../tools/lib/process-groups.sh"
root="$(cd "$here/../.." && pwd)"

if [[ "${1:-}" != "--inside" ]]; then
  app="${1:-$root/build-e2e/host/vanto-desktop-command}"
  # The page's bench handle exists only in a test-hooks build.
  if [[ ! -x "$app" && $# -eq 0 ]]; then "$root/tools/build.sh" e2e; fi
  [[ -x "$app" ]] || { echo "chat bench: no executable at $app" >&2; exit 2; }
  [[ -f "$root/ui/dist-e2e/index.html" ]] || { echo "chat bench: ui/dist-e2e is missing (tools/build.sh e2e)" >&2; exit 2; }
  for tool in Xvfb openbox dbus-run-session WebKitWebDriver chromium node; do
    command -v "$tool" >/dev/null || { echo "chat bench: $tool is missing" >&2; exit 2; }
  done
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/tvk-chat-bench.XXXXXX")"
  mark_processes
  status=0
  trap 'check_no_leftovers "chat bench" || status=1; rm -rf "$scratch"; exit "$status"' EXIT
  trap 'status=130; exit' INT TERM
  mkdir -p "$scratch"/{home,data,config,cache,state,runtime,bin,page}
  chmod 700 "$scratch/runtime"
  # Copies, so that a rebuild during the run changes nothing under it.
  cp "$app" "$scratch/bin/app"
  cp -r "$root/ui/dist-e2e/." "$scratch/page/"
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u WEBKIT_DISABLE_DMABUF_RENDERER \
    HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime" \
    NO_AT_BRIDGE=1 TVK_CHAT_BENCH_APP="$scratch/bin/app" TVK_CHAT_BENCH_PAGE="$scratch/page" TVK_CHAT_BENCH_SCRATCH="$scratch" \
    dbus-run-session -- "${BASH_SOURCE[0]}" --inside 2> >(grep --line-buffered -v -E '^dbus-daemon|SpiRegistry' >&2) || status=$?
  exit "$status"
fi

source "$here/../lib/desktop.sh"
start_private_desktop "chat bench"
node --experimental-websocket --no-warnings "$here/measure.mjs"
