#!/usr/bin/env bash
# Desktop shell start-up and memory, beside a reference measured the same way in the same run
# (prints figures; not a test).
#
#   ours       build/bin/zo-zoradovu on its embedded interface, against a scratch service
#   reference  a minimal GTK 3 + WebKitGTK 4.1 program showing one window on a blank page
#              (bench/desktop_reference.cpp, CMake target lx_desktop_reference, built here)
#
#   - window shown: from exec to the window's first map on the X server, as each program reports
#     it with LX_SHELL_TRACE_STARTUP=1 (wall-clock stamps on both sides);
#   - page loaded: from exec to the end of the first page load;
#   - memory: PSS (shared pages counted once) summed over the program and every process below it
#     (WebKit's web and network processes), from /proc/<pid>/smaps_rollup 1 s after both events.
# Runs alternate between the two programs; the medians are printed with ours / reference.
# Target: <= 1.3x the reference for window shown and for PSS.
#
#   bench/shell.sh [runs]        (re-runs itself under xvfb-run when there is no display)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

RUNS=${1:-5}
BUILD_DIR=${BUILD_DIR:-build}
SHELL_BIN=${LX_SHELL_BIN:-$BUILD_DIR/bin/zo-zoradovu}
SERVICE_BIN=${LX_SERVICE_BIN:-$BUILD_DIR/bin/zo-zoradovu-service}
REFERENCE_BIN=${LX_REFERENCE_BIN:-$BUILD_DIR/bench/lx_desktop_reference}
[[ -x "$SHELL_BIN" ]] || { echo "bench/shell.sh: build the shell first ($SHELL_BIN)" >&2; exit 1; }
if [[ -z "${LX_REFERENCE_BIN:-}" ]] &&
  ! build_log=$(cmake --build "$BUILD_DIR" --target lx_desktop_reference 2>&1); then
  echo "$build_log" >&2
  echo "bench/shell.sh: cannot build the reference program" >&2
  exit 1
fi

WORK=$(mktemp -d)
SERVICE_PID=""
PROGRAM_PID=""
cleanup() {
  [[ -n "$PROGRAM_PID" ]] && kill "$PROGRAM_PID" 2>/dev/null && wait "$PROGRAM_PID" 2>/dev/null
  [[ -n "$SERVICE_PID" ]] && kill "$SERVICE_PID" 2>/dev/null && wait "$SERVICE_PID" 2>/dev/null
  rm -rf "$WORK" 2>/dev/null || true
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

mkdir -p "$WORK/config/zo-zoradovu"
if [[ -x "$SERVICE_BIN" ]]; then
  PORT=$(free_port)
  "$SERVICE_BIN" --listen "127.0.0.1:$PORT" --data "$WORK/service" >"$WORK/service.log" 2>&1 &
  SERVICE_PID=$!
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$PORT/api/v1/auth/status" && break
    sleep 0.1
  done
  echo "{\"serviceOrigin\": \"http://127.0.0.1:$PORT\"}" >"$WORK/config/zo-zoradovu/settings.json"
  echo "service: $SERVICE_BIN on 127.0.0.1:$PORT"
else
  echo "service: not built ($SERVICE_BIN); the interface runs against no service"
fi

# The program and every process below it.
process_tree() {
  local pid=$1
  echo "$pid"
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do process_tree "$child"; done
}
kb_of() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/$3" 2>/dev/null || echo 0; }
# The wall-clock stamp of a start-up event in a trace.
trace_wall() {
  awk -v event="$2" '$3 == event { for (i = 4; i <= NF; i++) if ($i ~ /^wall=/) { print substr($i, 6); exit } }' "$1"
}
ms_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%d", (b - a) * 1000 }'; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# measure <name> <binary> <run>: starts the program once on fresh data and cache directories,
# waits for its window and first page, reads its memory, stops it; appends
# "<shown ms> <loaded ms> <pss KiB>" to $WORK/<name>.figures and prints one line.
measure() {
  local name=$1 bin=$2 run=$3
  local log="$WORK/$name-$run.log"
  rm -rf "$WORK/data" "$WORK/cache" 2>/dev/null || true
  local start
  start=$(date +%s.%N)
  XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" \
    LX_SHELL_TRACE_STARTUP=1 "$bin" 2>"$log" &
  PROGRAM_PID=$!
  for _ in $(seq 200); do
    grep -q "startup window-mapped" "$log" && grep -q "startup page-loaded" "$log" && break
    sleep 0.05
  done
  local mapped loaded
  mapped=$(trace_wall "$log" window-mapped)
  loaded=$(trace_wall "$log" page-loaded)
  if [[ -z "$mapped" || -z "$loaded" ]]; then
    echo "$name, run $run: no window or no page within 10 s" >&2
    cat "$log" >&2
    exit 1
  fi
  local shown_ms loaded_ms
  shown_ms=$(ms_between "$start" "$mapped")
  loaded_ms=$(ms_between "$start" "$loaded")

  local detail=""
  if grep -q "window-shown-by-fallback" "$log"; then detail=" by the 3 s fallback"; fi
  for stage in gtk-started page-started window-created first-content; do
    local at
    at=$(trace_wall "$log" "$stage")
    [[ -n "$at" ]] && detail+=" $stage $(ms_between "$start" "$at")"
  done

  sleep 1 # let the first screen settle before reading memory
  local tree pss=0 processes=""
  tree=$(process_tree "$PROGRAM_PID")
  for pid in $tree; do
    local p
    p=$(kb_of "$pid" Pss smaps_rollup)
    pss=$((pss + ${p:-0}))
    processes+=$(printf ' %s %d' "$(cat "/proc/$pid/comm" 2>/dev/null || echo '?')" $((${p:-0} / 1024)))
  done
  echo "$shown_ms $loaded_ms $pss" >>"$WORK/$name.figures"
  printf '%-9s run %d: shown %5d ms, page %5d ms, PSS %4d MiB (MiB:%s)%s\n' "$name" "$run" \
    "$shown_ms" "$loaded_ms" $((pss / 1024)) "$processes" "${detail:+;$detail}"

  kill "$PROGRAM_PID" 2>/dev/null
  wait "$PROGRAM_PID" 2>/dev/null || true
  PROGRAM_PID=""
  # WebKit's helper processes leave with the program; wait for them before the next run.
  for pid in $tree; do
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  done
}

for run in $(seq "$RUNS"); do
  measure ours "$SHELL_BIN" "$run"
  measure reference "$REFERENCE_BIN" "$run"
done

column_median() { awk -v c="$2" '{ print $c }' "$WORK/$1.figures" | median; }
echo
printf '%-22s %10s %10s %16s\n' "median of $RUNS runs" ours reference "ours/reference"
row() {
  local label=$1 column=$2 scale=$3 unit=$4 target=$5
  local ours reference
  ours=$(column_median ours "$column")
  reference=$(column_median reference "$column")
  awk -v l="$label" -v o="$ours" -v r="$reference" -v s="$scale" -v u="$unit" -v t="$target" \
    'BEGIN { printf "%-22s %7.0f %-2s %7.0f %-2s %15.2fx%s\n", l, o / s, u, r / s, u, o / r, t }'
}
row "start -> window shown" 1 1 ms "   (target <= 1.3x)"
row "start -> page loaded" 2 1 ms ""
row "memory (PSS)" 3 1024 MiB "   (target <= 1.3x)"
