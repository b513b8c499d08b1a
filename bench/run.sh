#!/usr/bin/env bash
# Start-up and memory benchmark: our release host against a minimal WebKitGTK
# window and Chromium in app mode. Run by hand; see README.md.
#
#   bench/run.sh [RELEASE_BINARY]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../tools/lib/process-groups.sh"

if [[ "${1:-}" != "--inside" ]]; then
  app="$(realpath "${1:-/work/main/build/host/vanto-desktop-command}")"
  page="$(realpath "$here/../ui/dist")"
  [[ -x "$app" ]] || { echo "bench: no executable at $app" >&2; exit 2; }
  [[ -f "$page/index.html" ]] || { echo "bench: no built page in $page" >&2; exit 2; }
  for tool in Xvfb openbox dbus-run-session chromium gcc pkg-config node; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing" >&2; exit 2; }
  done
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/tvk-bench.XXXXXX")"
  mark_processes
  status=0
  trap 'check_no_leftovers "bench" || status=1; rm -rf "$scratch"; exit "$status"' EXIT
  trap 'status=130; exit' INT TERM
  mkdir -p "$scratch"/{home,data,config,cache,state,runtime,bin,chromium}
  chmod 700 "$scratch/runtime"
  gcc -O2 -Wall -Wextra -o "$scratch/bin/floor" "$here/floor.c" $(pkg-config --cflags --libs webkit2gtk-4.1)
  gcc -O2 -Wall -Wextra -o "$scratch/bin/firstframe" "$here/firstframe.c" $(pkg-config --cflags --libs x11 xext)
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u WEBKIT_DISABLE_DMABUF_RENDERER \
    HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime" \
    TVK_BENCH_APP="$app" TVK_BENCH_PAGE="$page" TVK_BENCH_FLOOR="$scratch/bin/floor" \
    TVK_BENCH_FIRSTFRAME="$scratch/bin/firstframe" TVK_BENCH_CHROMIUM_PROFILE="$scratch/chromium" \
    dbus-run-session -- "${BASH_SOURCE[0]}" --inside 2> >(grep -v -E '^dbus-daemon|SpiRegistry' >&2) || status=$?
  exit "$status"
fi

source "$here/lib/desktop.sh"
start_private_desktop "bench"
node "$here/measure.mjs"
