# Display servers for a test run, sourced by scripts/test.sh.
#
# start_display [NUMBER...]: starts a display server on a free number (90 to
# 140 unless given) and sets "started" to its name (":N"), or to nothing when
# none would start. stop_displays kills every one started, by its PID.
#
# A number counts as ours only once our own server says it listens there
# (-displayfd writes the number when it does): a server of that number that
# this run cannot see by its lock file (another run that took it a moment
# earlier, or one whose /tmp is not ours) makes ours exit, whereas a mere
# connection test would reach that other server and the run would share it.

display_pids=()
display_ready_dir=""

stop_displays() {
  local pid
  for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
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
    Xvfb ":$n" -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -displayfd 3 3>"$ready" >/dev/null 2>&1 &
    pid=$!
    display_pids+=("$pid")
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
  done
}
