#!/usr/bin/env bash
# Runs the end-to-end files in shards side by side. Each shard is a run.sh of
# its own, in its own network namespace (the sign-in listener's fixed port
# and the stand-in's never collide; a default route keeps the web view
# online), with its own scratch folders and its own copy of the binary
# (frame.test.js writes install-locale.cfg beside it).
#
#   tests/e2e/run-shards.sh [BINARY] [TEST FILE...]
#
# TVK_E2E_SHARDS sets the shard count; by default min(4, nproc/2), at least 1.
# The long files go to different shards; the others fill the lightest. A
# shard runs its files in name order, like a single run. Each shard writes
# its own log: a passing shard prints its suites' times and its counts, a
# failing one its whole log. Exits non-zero when any
# shard fails or a process it started is still running at the end.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../../tools/lib/process-groups.sh"

binary="${1:-$here/../../build-e2e/host/vanto-desktop-command}"
[[ $# -gt 0 ]] && shift
[[ -x "$binary" ]] || { echo "run-shards.sh: no executable at $binary" >&2; exit 2; }
files=("$@")
[[ ${#files[@]} -gt 0 ]] || files=("$here"/*.test.js)

# Seconds a file takes in a shard beside three others, for the long ones
# (measured); the others count 30.
declare -A seconds=([crash]=280 [chat-slow]=220 [signin-renewal]=170 [chat-silence]=160 [chat]=80 [network]=60
  [models]=60 [chat-hung-relay]=140 [chat-recovery]=80 [network-limits]=90 [demo]=60 [frame-layout]=110
  [quickchat]=60 [knowledge]=70 [reports]=50 [dashboard]=50 [lab]=80 [chat-page]=100 [settings]=50
  [day-1]=130 [day-2]=160 [day-3]=110 [day-4]=110)

if [[ -n "${TVK_E2E_SHARDS:-}" ]]; then
  count=$TVK_E2E_SHARDS
else
  count=$(($(nproc) / 2))
  ((count > 4)) && count=4
fi
((count < 1)) && count=1
((count > ${#files[@]})) && count=${#files[@]}

isolate=true
if ! unshare -rn true 2>/dev/null; then
  echo "run-shards.sh: no network namespaces here, so one shard in the shared network" >&2
  isolate=false
  count=1
fi

# Heaviest first, each to the lightest shard so far.
declare -a load shard_files
for ((i = 0; i < count; i++)); do load[i]=0; shard_files[i]=""; done
while read -r weight file; do
  lightest=0
  for ((i = 1; i < count; i++)); do ((load[i] < load[lightest])) && lightest=$i; done
  load[lightest]=$((load[lightest] + weight))
  shard_files[lightest]+="$file"$'\n'
done < <(for f in "${files[@]}"; do
  name="$(basename "$f" .test.js)"
  echo "${seconds[$name]:-30} $f"
done | sort -k1,1nr -k2,2)

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tvk-e2e-shards.XXXXXX")"
mark_processes
status=0
trap 'end_groups; check_no_leftovers run-shards.sh || status=1; rm -rf "$scratch"; exit "$status"' EXIT
trap 'status=130; exit' INT TERM

declare -A shard_of started
for ((i = 0; i < count; i++)); do
  mapfile -t list < <(printf %s "${shard_files[i]}" | sort)
  mkdir -p "$scratch/$i"
  cp "$binary" "$scratch/$i/vanto-desktop-command"
  names="$(for f in "${list[@]}"; do basename "$f" .test.js; done | paste -sd ' ')"
  echo "== shard $((i + 1))/$count: $names"
  if $isolate; then
    start_group unshare -rn bash -c 'ip link set lo up && ip route add default dev lo && exec "$@"' _ \
      "$here/run.sh" "$scratch/$i/vanto-desktop-command" "${list[@]}" >"$scratch/$i.log" 2>&1
  else
    start_group "$here/run.sh" "$scratch/$i/vanto-desktop-command" "${list[@]}" >"$scratch/$i.log" 2>&1
  fi
  shard_of[$!]=$i
  started[$i]=$SECONDS
done

left=$count
while ((left > 0)); do
  rc=0
  wait -n -p ended "${!shard_of[@]}" || rc=$?
  i=${shard_of[$ended]}
  unset "shard_of[$ended]"
  left=$((left - 1))
  took=$((SECONDS - started[$i]))
  if ((rc == 0)); then
    echo "== shard $((i + 1)) passed ($took s)"
    # Each file's suites with their times, and the counts.
    grep -E '^([✔✖﹣] |ℹ (tests|pass|fail|skipped) )' "$scratch/$i.log" | sed "s/^/[shard $((i + 1))] /" || true
  else
    echo "== shard $((i + 1)) FAILED with status $rc ($took s)"
    sed "s/^/[shard $((i + 1))] /" "$scratch/$i.log"
    status=1
  fi
done
exit "$status"
