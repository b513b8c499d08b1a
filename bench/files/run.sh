#!/usr/bin/env bash
# File-walk benchmark: content search over 20,000 files beside `grep -rli`,
# and a 5,000-entry listing beside `find -printf`, in one run. See README.md.
#
#   bench/files/run.sh [BUILD_DIR]     # default build (tools/build.sh release)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build}"
for lib in files/libtvk_files.a commands/libtvk_commands.a libtvk_core.a; do
  [[ -f "$build/host/$lib" ]] || { echo "files bench: $build/host/$lib is missing (tools/build.sh release)" >&2; exit 2; }
done
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tvk-files-bench.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
c++ -O2 -std=c++20 -DFMT_SHARED -I"$root/host" -I"$build/generated" $(pkg-config --cflags gtk+-3.0) \
  -o "$scratch/measure" "$here/measure.cpp" \
  "$build/host/files/libtvk_files.a" "$build/host/commands/libtvk_commands.a" "$build/host/libtvk_core.a" \
  $(pkg-config --libs gtk+-3.0) -lfmt
mkdir "$scratch/trees"
"$scratch/measure" "$scratch/trees"
