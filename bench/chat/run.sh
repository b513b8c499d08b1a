#!/usr/bin/env bash
# Chat benchmark: open a 2,000-message conversation and stream into it, in our
# host and in Chromium on the same page build. See README.md.
#
#   bench/chat/run.sh [TEST_HOOKS_BINARY]     # default build-e2e/host/vanto-desktop-command
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec "$here/../lib/page-bench.sh" "chat bench" "$here/measure.mjs" "$@"
