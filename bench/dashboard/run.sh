#!/usr/bin/env bash
# Dashboard benchmark: the dashboard and analytics pages over a year of daily
# history, and the climate page's count-up, in the real app against the
# stand-in. See README.md.
#
#   bench/dashboard/run.sh [TEST_HOOKS_BINARY]     # default build-e2e/host/vanto-desktop-command
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
app="${1:-$root/build-e2e/host/vanto-desktop-command}"
[[ -x "$app" ]] || { echo "dashboard bench: no executable at $app (tools/build.sh e2e)" >&2; exit 2; }
# The end-to-end runner brings the private desktop, the stand-in and the
# driver, and ends them all.
exec "$root/tests/e2e/run.sh" "$app" "$here/measure.mjs"
