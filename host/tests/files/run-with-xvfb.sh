#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb, which is ended after it.
#   host/tests/files/run-with-xvfb.sh build/host/files/tvk_files_tests --gtest_filter='TakeScreenshot.*'
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARG...]" >&2
  exit 2
fi
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.05; done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 2; }
DISPLAY=":$(head -n1 "$display_file")" TVK_REQUIRE_DISPLAY=1 "$@"
