#!/usr/bin/env bash
# Builds one variant of the app. Usage: tools/build.sh [release|e2e]
set -euo pipefail
cd "$(dirname "$0")/.."
variant=${1:-release}
case "$variant" in
  release) dir=build; flags=(-DTVK_TEST_HOOKS=OFF) ;;
  e2e) dir=build-e2e; flags=(-DTVK_TEST_HOOKS=ON) ;;
  *) echo "usage: tools/build.sh [release|e2e]" >&2; exit 2 ;;
esac
werror=OFF
[ "${CI:-}" = true ] && werror=ON
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTVK_WERROR=$werror "${flags[@]}" >/dev/null
ninja -C "$dir" --quiet 2>&1 | grep -v '^ninja: no work to do' || true
test "${PIPESTATUS[0]}" -eq 0
