#!/usr/bin/env bash
# Builds the command-layer fuzz target with Clang in build-fuzz/, replays the
# saved corpus, then fuzzes for a short while.
#
#   host/fuzz/run.sh [seconds]     (default 60)
#
# Exits non-zero on any crash, leak, sanitizer report or failed check. New
# inputs go to a temporary copy of the corpus, so the saved one stays as it is.
set -euo pipefail

seconds="${1:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$repo/build-fuzz"
corpus="$here/corpus/dispatch"
dict="$here/dispatch.dict"

cxx="${CXX_FUZZ:-}"
if [ -z "$cxx" ]; then
  for candidate in clang++-14 clang++; do
    if command -v "$candidate" >/dev/null 2>&1; then cxx="$candidate"; break; fi
  done
fi
if [ -z "$cxx" ]; then
  echo "run.sh: clang++ not found" >&2
  exit 2
fi

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S "$here" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tvk_fuzz_dispatch -j"$(nproc)"
fuzzer="$build/tvk_fuzz_dispatch"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"

artifacts="$build/artifacts"
mkdir -p "$artifacts"
work="$(mktemp -d "${TMPDIR:-/tmp}/tvk-fuzz-dispatch.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp -r "$corpus/." "$work/"

echo "run.sh: replaying $(find "$corpus" -type f | wc -l) saved inputs"
"$fuzzer" -artifact_prefix="$artifacts/" "$corpus"/*

echo "run.sh: fuzzing for ${seconds}s"
"$fuzzer" "$work" -dict="$dict" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/"

echo "run.sh: clean ($(find "$work" -type f | wc -l) inputs in the working corpus)"
