#!/usr/bin/env bash
# Builds the app and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh release
exec build/host/vanto-desktop-command "$@"
