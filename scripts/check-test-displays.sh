#!/usr/bin/env bash
# The test run's display servers (scripts/test-displays.sh): a number whose
# server the run cannot see by its lock file is passed over, and each display
# started is a server of the run's own, never one it already has.
set -euo pipefail
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "no Xvfb or xdotool"
  exit 77
fi
source "$(dirname "$0")/test-displays.sh"
other=""
cleanup() {
  stop_displays
  if [ -n "$other" ]; then kill "$other" 2>/dev/null || true; fi
}
trap cleanup EXIT

# Three free numbers, above the ones a test run takes.
free=()
for n in $(seq 150 250); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then free+=("$n"); fi
  if [ ${#free[@]} -eq 3 ]; then break; fi
done
[ ${#free[@]} -eq 3 ] || { echo "no free display numbers"; exit 1; }

# Another server on the first number, as one whose /tmp is not this run's
# looks: its lock and socket files gone, its abstract socket answering.
start_display "${free[0]}"
[ "$started" = ":${free[0]}" ] || { echo "the other server did not start"; exit 1; }
other=${display_pids[-1]}
display_pids=()
display_locks=()
rm -f "/tmp/.X${free[0]}-lock" "/tmp/.X11-unix/X${free[0]}"

start_display "${free[@]}"
first=$started
start_display "${free[@]}"
second=$started
echo "taken :${free[0]}, started $first and $second"
if [ "$first" != ":${free[1]}" ] || [ "$second" != ":${free[2]}" ]; then
  echo "expected :${free[1]} and :${free[2]}" >&2
  exit 1
fi
# The run's servers end with it and leave no lock behind.
pids=("${display_pids[@]}")
stop_displays
display_pids=()
display_locks=()
for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
for n in "${free[1]}" "${free[2]}"; do
  if [ -e "/tmp/.X$n-lock" ]; then echo "the lock of :$n stays" >&2; exit 1; fi
done
