# Sourced by the tools/look_at_*.sh scripts: runs one test window of a finished build (scripts/build) on a
# virtual X display of its own (Xvfb) with a window manager (openbox), waits for the window to write its
# screenshot and quit, and ends everything it started. Xvfb and openbox come with scripts/setup.
#
#   look_at WIDTHxHEIGHT PICTURE PROGRAM [ARGUMENTS...]
#
# The program is given the arguments and must write PICTURE and end by itself within a minute; settings
# it writes go to a folder of the run's own, removed afterwards.

set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

look_at_run="" look_at_xvfb="" look_at_wm=""

# Ends what the run started, by process id, and removes its folder; also after an error or ^C.
look_at_end() {
  [ -z "$look_at_wm" ] || kill "$look_at_wm" 2>/dev/null || true
  [ -z "$look_at_xvfb" ] || kill "$look_at_xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -z "$look_at_run" ] || rm -rf "$look_at_run"
}

look_at() {
  local size=$1 picture=$2 program=$3
  shift 3
  local tool
  for tool in Xvfb openbox; do
    command -v "$tool" >/dev/null || { echo "look_at: $tool is missing; run scripts/setup" >&2; return 1; }
  done
  [ -x "$program" ] || { echo "look_at: $program is missing; build first (scripts/build)" >&2; return 1; }

  local display status=0
  look_at_run="$(mktemp -d)"
  local run=$look_at_run
  trap look_at_end EXIT

  rm -f "$picture"
  # Xvfb picks a free display and writes its number once it takes connections.
  Xvfb -displayfd 1 -screen 0 "${size}x24" -nolisten tcp >"$run/display" 2>"$run/xvfb.log" &
  look_at_xvfb=$!
  local i
  for i in $(seq 100); do
    [ -s "$run/display" ] && break
    kill -0 "$look_at_xvfb" 2>/dev/null || { cat "$run/xvfb.log" >&2; return 1; }
    sleep 0.1
  done
  display=":$(head -n1 "$run/display")"
  [ "$display" != ":" ] || { echo "look_at: Xvfb did not start" >&2; return 1; }

  # openbox runs the start-up command once it manages the screen.
  DISPLAY="$display" openbox --sm-disable --startup "touch '$run/wm-ready'" >"$run/openbox.log" 2>&1 &
  look_at_wm=$!
  for i in $(seq 100); do
    [ -e "$run/wm-ready" ] && break
    kill -0 "$look_at_wm" 2>/dev/null || { cat "$run/openbox.log" >&2; return 1; }
    sleep 0.1
  done
  [ -e "$run/wm-ready" ] || { echo "look_at: openbox did not start" >&2; return 1; }

  mkdir -p "$run/config" "$run/registry"
  DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$run/config" XDG_RUNTIME_DIR="$run" \
    PELLMARK_REGISTRY_DIR="$run/registry" timeout 60 "$program" "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "look_at: $(basename "$program") ended with status $status" >&2
    return 1
  fi
  [ -s "$picture" ] || { echo "look_at: no picture was written to $picture" >&2; return 1; }
  echo "wrote $picture"
}
