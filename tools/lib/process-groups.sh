# Sourced by scripts that start background processes (the end-to-end runner,
# the benchmarks). Each process runs as the leader of a process group of its
# own, so ending the group also ends what it started: `npx` leaves its `tsx`
# behind when only `npx` is killed.
#
#   start_group CMD [ARG...]   in the background, reading nothing (stdin is
#                              /dev/null); $! is its pid and group id
#   end_groups                 TERM to every group, newest first; KILL after 5 s
#
# Leftovers are found by a mark in the environment, which every descendant
# inherits, wherever it was reparented to:
#
#   mark_processes             exports TVK_PROCESS_MARK with a new mark added
#   check_no_leftovers NAME    after everything should have ended: waits a
#                              little, then names, ends and fails on any
#                              process still carrying this script's mark

group_pids=()

start_group() {
  setsid "$@" &
  group_pids+=($!)
}

group_alive() { kill -0 -- "-$1" 2>/dev/null; }

end_groups() {
  local i pgid alive
  for ((i = ${#group_pids[@]} - 1; i >= 0; i--)); do kill -TERM -- "-${group_pids[i]}" 2>/dev/null || true; done
  for _ in $(seq 50); do
    alive=0
    for pgid in "${group_pids[@]}"; do group_alive "$pgid" && alive=1; done
    ((alive)) || break
    sleep 0.1
  done
  for pgid in "${group_pids[@]}"; do kill -KILL -- "-$pgid" 2>/dev/null || true; done
  group_pids=()
  wait 2>/dev/null || true
}

mark_processes() {
  own_mark="tvk-$$-$RANDOM$RANDOM"
  export TVK_PROCESS_MARK="${TVK_PROCESS_MARK:+$TVK_PROCESS_MARK:}$own_mark"
}

# Pids of live processes carrying our mark (a zombie shows no environment).
# Bash builtins only: a helper it ran would carry the mark itself.
marked_processes() {
  local dir pid var
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
    while IFS= read -r -d '' var; do
      if [[ $var == TVK_PROCESS_MARK=* ]]; then
        [[ ":${var#TVK_PROCESS_MARK=}:" == *":$own_mark:"* ]] && echo "$pid"
        break
      fi
    done 2>/dev/null <"$dir/environ"
  done
}

check_no_leftovers() {
  local name=$1 left pid
  [[ -n "${own_mark:-}" ]] || return 0
  for _ in $(seq 30); do
    left="$(marked_processes)"
    [[ -z "$left" ]] && return 0
    sleep 0.1
  done
  echo "$name: FAILED: processes it started are still running:" >&2
  for pid in $left; do ps -o pid=,pgid=,rss=,args= -p "$pid" >&2 || true; done
  for pid in $left; do kill -KILL "$pid" 2>/dev/null || true; done
  return 1
}
