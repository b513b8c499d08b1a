#!/usr/bin/env bash
# Runs the end-to-end tests against a test-hooks build of the host, inside a
# private X server (Xvfb + openbox), session bus, keyring and data folders.
#
#   tests/e2e/run.sh [BINARY] [TEST FILE...]
#
# BINARY defaults to the test-hooks build; TEST FILEs default to every
# *.test.js here. Exits non-zero when a test fails, the set-up breaks or a
# process it started is still running at the end.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../tools/lib/process-groups.sh"

if [[ "${1:-}" != "--inside" ]]; then
  binary="${1:-$here/../../build-e2e/host/vanto-desktop-command}"
  [[ $# -gt 0 ]] && shift
  if [[ ! -x "$binary" ]]; then
    echo "run.sh: no executable at $binary (build with -DTVK_TEST_HOOKS=ON)" >&2
    exit 2
  fi
  for tool in Xvfb openbox dbus-run-session WebKitWebDriver xdotool xprop curl node; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 2; }
  done
  # Private folders: the tests never see the user's data, and a run starts empty.
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/tvk-e2e.XXXXXX")"
  mark_processes
  status=0
  trap 'check_no_leftovers run.sh || status=1; rm -rf "$scratch"; exit "$status"' EXIT
  trap 'status=130; exit' INT TERM
  mkdir -p "$scratch"/{home,data,config,cache,state,runtime}
  chmod 700 "$scratch/runtime"
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" XDG_STATE_HOME="$scratch/state" XDG_RUNTIME_DIR="$scratch/runtime" \
    NO_AT_BRIDGE=1 TVK_E2E_SCRATCH="$scratch" TVK_BINARY="$(realpath "$binary")" \
    dbus-run-session -- "${BASH_SOURCE[0]}" --inside "$@" || status=$?
  exit "$status"
fi
shift

cleanup() {
  local pid
  # The driver's children are hosts it launched; end them with it.
  if [[ -n "${driver_pid:-}" ]]; then
    for pid in $(cat /proc/"$driver_pid"/task/*/children 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
  fi
  end_groups
}
trap cleanup EXIT
trap 'exit 130' INT TERM

log="$TVK_E2E_SCRATCH/logs"
mkdir -p "$log"

# Xvfb picks a free display itself and writes its number to fd 3.
start_group Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$log/display" 2>"$log/xvfb.log"
for _ in $(seq 100); do [[ -s "$log/display" ]] && break; sleep 0.05; done
[[ -s "$log/display" ]] || { echo "run.sh: Xvfb did not start" >&2; cat "$log/xvfb.log" >&2; exit 2; }
export DISPLAY=":$(head -n1 "$log/display")"

start_group openbox --sm-disable >"$log/openbox.log" 2>&1
# The secret store the host uses: a throw-away keyring, created and unlocked
# with a password (an empty one leaves it without a login collection).
if command -v gnome-keyring-daemon >/dev/null; then
  start_group sh -c 'printf %s tvk-e2e | gnome-keyring-daemon --foreground --unlock --components=secrets' \
    >"$log/keyring.log" 2>&1
  for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
    sleep 0.1
  done
fi
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done

# The maker's services, on loopback. A test-hooks host connects the
# allow-listed names to it and trusts its CA.
standin_dir="$here/../../tools/standin"
# The issuer names no port: the page's account site is the default address,
# which the test-hooks host connects to the stand-in whatever its port.
issuer="https://$(node -e 'console.log(require(process.argv[1]).webHost)' "$here/../../product.json")"
# npx runs tsx, which runs node: only ending the whole group ends the stand-in.
cd "$standin_dir"
start_group npx --no-install tsx src/main.ts --state "$TVK_E2E_SCRATCH/standin" --issuer "$issuer" \
  >"$log/standin.out" 2>"$log/standin.log"
cd - >/dev/null
for _ in $(seq 200); do [[ -s "$log/standin.out" ]] && break; sleep 0.05; done
[[ -s "$log/standin.out" ]] || { echo "run.sh: the stand-in did not start" >&2; cat "$log/standin.log" >&2; exit 2; }
ready="$(head -n1 "$log/standin.out")"
export TVK_STANDIN_ADDR="127.0.0.1:$(node -e 'console.log(JSON.parse(process.argv[1]).port)' "$ready")"
export TVK_STANDIN_CA="$(node -e 'console.log(JSON.parse(process.argv[1]).ca)' "$ready")"
export TVK_STANDIN_CONTROL="$(node -e 'console.log(JSON.parse(process.argv[1]).control)' "$ready")"

# The desktop's browser launcher, replaced by one that records what it was
# asked to open and, for a sign-in address, plays the user's browser through
# the stand-in's sign-in pages back to the app's loopback callback. A test
# can write extra browser arguments, one a line, to $TVK_E2E_SCRATCH/browser-args,
# or hand the addresses to the demo run's Chromium while $TVK_E2E_SCRATCH/browser-demo exists.
mkdir -p "$TVK_E2E_SCRATCH/bin"
export TVK_DEMO_BROWSER_DIR="$TVK_E2E_SCRATCH/demo-browser"
cat > "$TVK_E2E_SCRATCH/bin/xdg-open" <<LAUNCHER
#!/bin/sh
printf '%s\n' "\$1" >> "$log/xdg-open.log"
[ -f "$TVK_E2E_SCRATCH/browser-demo" ] && exec "$here/../../tools/demo-browser" "\$1"
case "\$1" in
  *"/connect/authorize"*)
    set -- "\$1"
    if [ -f "$TVK_E2E_SCRATCH/browser-args" ]; then
      while IFS= read -r arg; do set -- "\$@" "\$arg"; done < "$TVK_E2E_SCRATCH/browser-args"
    fi
    cd "$standin_dir" && exec npx --no-install tsx src/browser.ts "\$@" --ca "$TVK_STANDIN_CA" \
      --port "\${TVK_STANDIN_ADDR##*:}" >> "$log/browser.log" 2>&1 ;;
esac
LAUNCHER
chmod +x "$TVK_E2E_SCRATCH/bin/xdg-open"
export PATH="$TVK_E2E_SCRATCH/bin:$PATH" TVK_XDG_OPEN_LOG="$log/xdg-open.log"

port="$(node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')"
start_group WebKitWebDriver --host=127.0.0.1 --port="$port" >"$log/webdriver.log" 2>&1
driver_pid=$!
for _ in $(seq 100); do curl -sf "http://127.0.0.1:$port/status" >/dev/null && break; sleep 0.05; done
curl -sf "http://127.0.0.1:$port/status" >/dev/null || { echo "run.sh: WebKitWebDriver did not start" >&2; cat "$log/webdriver.log" >&2; exit 2; }

export TVK_WEBDRIVER_URL="http://127.0.0.1:$port" TVK_WEBDRIVER_PID="$driver_pid"

files=("$@")
[[ ${#files[@]} -gt 0 ]] || files=("$here"/*.test.js)
status=0
# One file at a time: the host is a single-instance application. The limit
# holds for a whole file: the chat watchdog cases wait out real minutes.
node --test --test-concurrency=1 --test-timeout=360000 --test-reporter=spec "${files[@]}" || status=$?
if [[ $status -ne 0 ]]; then
  for f in "$log"/*.log; do echo "--- $f"; tail -n 40 "$f"; done >&2
fi
exit "$status"
