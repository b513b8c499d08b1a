#!/usr/bin/env bash
# PDF text extraction benchmark: a 300-page PDF read in our page against
# pdftotext on the same file, in one run. See README.md.
#
#   bench/knowledge/run.sh [TEST_HOOKS_BINARY]     # default build-e2e/host/vanto-desktop-command
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../tools/lib/process-groups.sh"
root="$(cd "$here/../.." && pwd)"

if [[ "${1:-}" != "--inside" ]]; then
  app="${1:-$root/build-e2e/host/vanto-desktop-command}"
  [[ -x "$app" ]] || { echo "knowledge bench: no executable at $app (tools/build.sh e2e)" >&2; exit 2; }
  for tool in Xvfb openbox dbus-run-session WebKitWebDriver pdftotext node; do
    command -v "$tool" >/dev/null || { echo "knowledge bench: $tool is missing" >&2; exit 2; }
  done
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/tvk-knowledge-bench.XXXXXX")"
  mark_processes
  status=0
  trap 'check_no_leftovers "knowledge bench" || status=1; rm -rf "$scratch"; exit "$status"' EXIT
  trap 'status=130; exit' INT TERM
  mkdir -p "$scratch"/{home,data,config,cache,state,runtime,bin}
  chmod 700 "$scratch/runtime"
  # A copy, so that a rebuild during the run changes nothing under it.
  cp "$app" "$scratch/bin/app"
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime" \
    NO_AT_BRIDGE=1 TVK_KB_BENCH_APP="$scratch/bin/app" TVK_KB_BENCH_SCRATCH="$scratch" \
    dbus-run-session -- "${BASH_SOURCE[0]}" --inside 2> >(grep --line-buffered -v -E '^dbus-daemon|SpiRegistry' >&2) || status=$?
  exit "$status"
fi

source "$here/../lib/desktop.sh"
start_private_desktop "knowledge bench"
node --no-warnings "$here/measure.mjs"
