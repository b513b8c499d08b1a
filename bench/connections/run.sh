#!/usr/bin/env bash
# Connection reuse: 500 sequential calls to one HTTPS host from the page,
# beside the same calls with Chromium's fetch. See README.md.
#
#   bench/connections/run.sh [TEST_HOOKS_BINARY]     # default build-e2e/host/vanto-desktop-command
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec "$here/../lib/page-bench.sh" "connections bench" "$here/measure.mjs" "$@"
