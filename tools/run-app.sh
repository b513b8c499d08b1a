#!/usr/bin/env bash
# Builds the app and starts it against the local stand-in of the maker's
# services. The shipped build cannot be pointed anywhere but the real hosts,
# so this runs the test-hooks build, which connects the allow-listed host
# names to the stand-in on loopback and trusts its test CA.
#
# Sign-in opens Chromium (tools/demo-browser) at the stand-in's sign-in page;
# the demo account is shown there: test.user@quorlan.example, password
# vanto-demo. The stand-in, the app and the browser are ended, each as a whole
# process group, when the app exits or on Ctrl+C.
#
# TVK_DEMO_BINARY: run this binary instead of building (the end-to-end test).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
binary="${TVK_DEMO_BINARY:-}"
if [[ -z "$binary" ]]; then
  tools/setup.sh
  tools/build.sh e2e
  binary="$root/build-e2e/host/vanto-desktop-command"
fi

# The stand-in's CA stays across runs; the rest is thrown away at the end.
state="${XDG_STATE_HOME:-$HOME/.local/state}/vanto-desktop-command-standin"
mkdir -p "$state"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tvk-demo.XXXXXX")"
groups=()
cleanup() {
  local group pid_file="$scratch/browser/browser.pid"
  [[ -f "$pid_file" ]] && groups+=("$(cat "$pid_file")")
  for group in "${groups[@]}"; do kill -TERM -- "-$group" 2>/dev/null || true; done
  for _ in $(seq 50); do
    local alive=0
    for group in "${groups[@]}"; do kill -0 -- "-$group" 2>/dev/null && alive=1; done
    [[ $alive -eq 0 ]] && break
    sleep 0.1
  done
  for group in "${groups[@]}"; do kill -KILL -- "-$group" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Every job below runs as its own process group.
set -m
ready="$scratch/ready.json"
# The issuer names no port, as the app's account-site setting does; the
# browser and the app both reach the web host at the stand-in.
webhost="$(node -p 'require(process.argv[1]).webHost' "$root/product.json")"
(cd tools/standin && exec npx --no-install tsx src/main.ts --state "$state" --issuer "https://$webhost") >"$ready" 2>"$state/standin.log" &
groups+=($!)
for _ in $(seq 600); do [[ -s "$ready" ]] && break; sleep 0.05; done
[[ -s "$ready" ]] || { echo "the stand-in did not start; see $state/standin.log" >&2; exit 1; }

field() { node -p 'JSON.parse(require("fs").readFileSync(process.argv[1], "utf8").split("\n")[0])[process.argv[2]]' "$ready" "$1"; }
control="$(field control)"
export TVK_STANDIN_ADDR="127.0.0.1:$(field port)" TVK_STANDIN_CA="$(field ca)"
# The demo account has a product key, so chatting works right after sign-in.
node -e 'fetch(process.argv[1] + "/signin", { method: "POST", body: JSON.stringify({ vantoKey: "tvk_demo_product_key_for_the_stand_in" }) })
  .then((r) => { if (!r.ok) process.exit(1); })' "$control"

# The app opens addresses with xdg-open; for this run it is the demo browser.
mkdir -p "$scratch/bin" "$scratch/browser"
printf '#!/bin/sh\nexec "%s/tools/demo-browser" "$@"\n' "$root" >"$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"
echo "stand-in on $TVK_STANDIN_ADDR (control: $control)"
echo "sign in as test.user@quorlan.example with the password vanto-demo"
PATH="$scratch/bin:$PATH" TVK_DEMO_BROWSER_DIR="$scratch/browser" "$binary" "$@" &
app=$!
groups+=("$app")
status=0
wait "$app" || status=$?
exit "$status"
