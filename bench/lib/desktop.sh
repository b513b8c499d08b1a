# Sourced by the benchmarks' inner halves (already under dbus-run-session):
# a private X server with a window manager and an unlocked, throw-away keyring,
# so no unlock prompt stands between an app and its first frame. Everything
# started here is ended, whole process groups included, when the sourcing
# script exits.

source "$(dirname "${BASH_SOURCE[0]}")/../../tools/lib/process-groups.sh"
trap end_groups EXIT
trap 'exit 130' INT TERM

# start_private_desktop NAME: exports DISPLAY; NAME labels the error messages.
start_private_desktop() {
  local name="$1" display_file
  display_file="$(mktemp)"
  start_group Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" 2>/dev/null
  for _ in $(seq 100); do [[ -s "$display_file" ]] && break; sleep 0.05; done
  [[ -s "$display_file" ]] || { echo "$name: Xvfb did not start" >&2; exit 2; }
  export DISPLAY=":$(head -n1 "$display_file")"
  rm -f "$display_file"
  start_group openbox --sm-disable >/dev/null 2>&1
  if command -v gnome-keyring-daemon >/dev/null; then
    start_group sh -c 'printf %s tvk-bench | gnome-keyring-daemon --foreground --unlock --components=secrets' \
      >/dev/null 2>&1
  fi
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done
}
