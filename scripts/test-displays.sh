# shellcheck shell=bash
# Display servers for a test run, sourced by scripts/test.sh.
#
# start_display [NUMBER...]: starts a display server on a free number (90 to
# 140 unless given) and sets "started" to its name (":N"), or to nothing when
# none would start. stop_displays kills every one started, by its PID, and
# removes its lock file.
#
# A number counts as ours only once our own server says it listens there
# (-displayfd writes the number when it does). A server of that number that
# this run cannot see by its lock file (one whose /tmp is not ours) makes ours
# exit unready, whereas a mere connection test would reach that other server
# and the run would share it. A server started so takes no lock of its own:
# the script takes it, atomically, before the server starts, in the usual
# form (the server's PID), so that other runs and tools pass the number over.

display_pids=()
display_locks=()
display_ready_dir=""

# Removes the lock file of display $1 when it still names PID $2.
release_display_lock() {
  local lock="/tmp/.X$1-lock" owner
  owner=$(tr -d ' \n' 2>/dev/null <"$lock") || return 0
  if [ "$owner" = "$2" ]; then rm -f "$lock"; fi
}

stop_displays() {
  local i
  for i in "${!display_pids[@]}"; do
    kill "${display_pids[$i]}" 2>/dev/null || true
    release_display_lock "${display_locks[$i]}" "${display_pids[$i]}"
  done
  if [ -n "$display_ready_dir" ]; then rm -rf "$display_ready_dir"; fi
}

start_display() {
  started=""
  local numbers=("$@")
  if [ ${#numbers[@]} -eq 0 ]; then mapfile -t numbers < <(seq 90 140); fi
  if [ -z "$display_ready_dir" ]; then display_ready_dir=$(mktemp -d "${TMPDIR:-/tmp}/brindle-displays-XXXXXX"); fi
  local n pid ready
  for n in "${numbers[@]}"; do
    if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; then continue; fi
    ready="$display_ready_dir/$n"
    : >"$ready"
    (
      set -o noclobber
      printf '%10d\n' "$BASHPID" 2>/dev/null >"/tmp/.X$n-lock" || exit 1
      exec Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -displayfd 3 3>|"$ready" >/dev/null 2>&1
    ) &
    pid=$!
    display_pids+=("$pid")
    display_locks+=("$n")
    for _ in $(seq 1 50); do
      if [ -s "$ready" ] && kill -0 "$pid" 2>/dev/null &&
        DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1; then
        started=":$n"
        return
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    release_display_lock "$n" "$pid"
  done
}
