#!/usr/bin/env bash
# Long-answer benchmark: long answers streamed into the chat and hostile texts
# shown, in our host and in Chromium on the same page build. See README.md.
#
#   bench/long/run.sh [TEST_HOOKS_BINARY]     # default build-e2e/host/vanto-desktop-command
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
exec "$here/../lib/page-bench.sh" "long-answer bench" "$here/measure.mjs" "$@"
