#!/usr/bin/env bash
# Proves that a release binary carries no test hook: no automation entry
# point is linked and no test-only page handle is embedded.
set -euo pipefail
bin=${1:?usage: check-release.sh <binary>}
if nm -D --undefined-only "$bin" | grep -q 'webkit_web_context_set_automation_allowed'; then
  echo "release build links the automation hook" >&2; exit 1
fi
if strings "$bin" | grep -q 'TVK_STANDIN'; then
  echo "release build can be pointed at the stand-in" >&2; exit 1
fi
if strings "$bin" | grep -q 'TVK_DEV_SERVER\|127.0.0.1:1420'; then
  echo "release build can load the page from a development server" >&2; exit 1
fi
if strings "$bin" | grep -q -- '--automation'; then
  echo "release build knows the --automation argument" >&2; exit 1
fi
(cd "$(dirname "$0")/../ui" && node scripts/check-no-test-hooks.mjs dist)
echo "release build carries no test hooks"
