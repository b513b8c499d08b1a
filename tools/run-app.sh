#!/usr/bin/env bash
# Builds the app and starts it against the local stand-in of the maker's
# services. The shipped build cannot be pointed anywhere but the real hosts,
# so this runs the test-hooks build, which connects the allow-listed host
# names to the stand-in on loopback and trusts its test CA.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
tools/build.sh e2e

state="${XDG_STATE_HOME:-$HOME/.local/state}/vanto-desktop-command-standin"
mkdir -p "$state"
ready="$state/ready.json"
rm -f "$ready"
(cd tools/standin && exec npx --no-install tsx src/main.ts --state "$state") >"$ready" 2>"$state/standin.log" &
standin=$!
trap 'kill $standin 2>/dev/null || true' EXIT
for _ in $(seq 200); do [ -s "$ready" ] && break; sleep 0.05; done
[ -s "$ready" ] || { echo "the stand-in did not start; see $state/standin.log" >&2; exit 1; }

field() { node -e 'console.log(JSON.parse(require("fs").readFileSync(process.argv[1], "utf8").split("\n")[0])[process.argv[2]])' "$ready" "$1"; }
export TVK_STANDIN_ADDR="127.0.0.1:$(field port)" TVK_STANDIN_CA="$(field ca)"
echo "stand-in on $TVK_STANDIN_ADDR (control: $(field control))"
build-e2e/host/vanto-desktop-command "$@"
