#!/usr/bin/env bash
# Builds everything and runs every test: host unit tests, page tests, the
# release-build hook check, the fuzz smoke and the end-to-end tests.
set -uo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh || exit 1

failed=()
failures=""
log=$(mktemp)
trap 'rm -f "$log"' EXIT
step() {
  local name=$1 start=$SECONDS; shift
  echo "== $name"
  if ! "$@" 2>&1 | tee "$log"; then
    failed+=("$name")
    # The lines that name what failed, repeated at the end where a short
    # tail of the log still shows them.
    # Colour codes are taken out first: a coloured " FAIL " would not match.
    failures+="-- $name"$'\n'"$(sed 's/\x1b\[[0-9;]*m//g' "$log" |
      grep -a -E '\*\*\*(Failed|Timeout|Exception)|^ *FAIL |^ *× |✖|not ok |error TS|  error  |FAILED|failed:|Unhandled (Error|Rejection)|^[A-Za-z]*Error: |originated in|Test timed out' |
      grep -a -v -E '^\[db\]|^stderr \|' | head -30)"$'\n'
  fi
  echo "== $name ($((SECONDS - start)) s)"
}

step "build (release)" tools/build.sh release
step "build (test hooks)" tools/build.sh e2e
step "host unit tests" host/tests/platform/run-with-keyring.sh \
  ctest --test-dir build --output-on-failure --timeout 120 -j"$(nproc)"
step "page tests" bash -c 'cd ui && npx --no-install tsc --noEmit && npx --no-install eslint . && node scripts/check-lint-fixtures.mjs && npx --no-install vitest run'
step "stand-in tests" bash -c 'cd tools/standin && npx --no-install tsc --noEmit && npm test --silent'
step "release build has no test hooks" tools/check-release.sh build/host/vanto-desktop-command
if [ -x host/fuzz/run.sh ]; then
  step "fuzz smoke" host/fuzz/run.sh "${TVK_FUZZ_SECONDS:-60}"
fi
if [ -x tests/e2e/run-shards.sh ]; then
  # Pictures of the pages the end-to-end tests visit, kept for CI to collect.
  if [ -z "${TVK_E2E_SHOTS:-}" ]; then
    export TVK_E2E_SHOTS="$PWD/artifacts/e2e-shots"
    rm -rf "$TVK_E2E_SHOTS"
  fi
  mkdir -p "$TVK_E2E_SHOTS"
  step "end-to-end tests" tests/e2e/run-shards.sh build-e2e/host/vanto-desktop-command
fi

if [ ${#failed[@]} -gt 0 ]; then
  printf '%s' "$failures"
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all test steps passed"
