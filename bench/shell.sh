#!/usr/bin/env bash
# Desktop shell benchmark (prints figures; not a test).
#   - start -> window shown: from exec to the main window being mapped on the X server, as the
#     shell reports it with LX_SHELL_TRACE_STARTUP=1 (wall-clock stamps on both sides).
#   - resident memory once the first screen is shown: the shell and its WebKit helper processes
#     (RSS, and PSS which counts shared pages once).
# Targets on the reference machine: <= 0.5 s and <= 200 MB.
#
#   bench/shell.sh [runs]        (re-runs itself under xvfb-run when there is no display)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

RUNS=${1:-5}
SHELL_BIN=${LX_SHELL_BIN:-build/bin/zo-zoradovu}
SERVICE_BIN=${LX_SERVICE_BIN:-build/bin/zo-zoradovu-service}
[[ -x "$SHELL_BIN" ]] || { echo "bench/shell.sh: build the shell first ($SHELL_BIN)" >&2; exit 1; }

WORK=$(mktemp -d)
SERVICE_PID=""
SHELL_PID=""
cleanup() {
  [[ -n "$SHELL_PID" ]] && kill "$SHELL_PID" 2>/dev/null && wait "$SHELL_PID" 2>/dev/null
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

# The shell process and every process below it.
process_tree() {
  local pid=$1
  echo "$pid"
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do process_tree "$child"; done
}
kb_of() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/$3" 2>/dev/null || echo 0; }

trace_wall() { awk -v event="$2" '$3 == event { sub("wall=", "", $5); print $5; exit }' "$1"; }

shown=()
for run in $(seq "$RUNS"); do
  rm -rf "$WORK/data" "$WORK/cache" 2>/dev/null || true
  log="$WORK/trace-$run.log"
  start=$(date +%s.%N)
  XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache" \
    LX_SHELL_TRACE_STARTUP=1 "$SHELL_BIN" 2>"$log" &
  SHELL_PID=$!
  for _ in $(seq 200); do
    grep -q "startup window-mapped" "$log" && grep -q "startup page-loaded" "$log" && break
    sleep 0.05
  done
  mapped=$(trace_wall "$log" window-mapped)
  if [[ -z "$mapped" ]]; then
    echo "run $run: the window was not shown within 10 s" >&2
    cat "$log" >&2
    exit 1
  fi
  ms=$(awk -v a="$start" -v b="$mapped" 'BEGIN { printf "%d", (b - a) * 1000 }')
  shown+=("$ms")
  by=$(grep -q "window-shown-by-fallback" "$log" && echo "the shell's 3 s fallback" || echo "the interface")
  stages=""
  for stage in main gtk-started window-created page-loaded; do
    at=$(trace_wall "$log" "$stage")
    [[ -n "$at" ]] && stages+=$(awk -v a="$start" -v b="$at" -v s="$stage" 'BEGIN { printf " %s %d", s, (b - a) * 1000 }')
  done
  printf 'run %d: window shown after %4d ms (by %s;%s)\n' "$run" "$ms" "$by" "$stages"

  if [[ "$run" == "$RUNS" ]]; then
    sleep 1  # let the first screen settle before measuring memory
    rss=0
    pss=0
    echo "memory once the first screen is shown:"
    for pid in $(process_tree "$SHELL_PID"); do
      name=$(cat "/proc/$pid/comm" 2>/dev/null || echo "?")
      r=$(kb_of "$pid" VmRSS status)
      p=$(kb_of "$pid" Pss smaps_rollup)
      rss=$((rss + ${r:-0}))
      pss=$((pss + ${p:-0}))
      printf '  %-18s pid %-7s RSS %6d KiB  PSS %6d KiB\n' "$name" "$pid" "${r:-0}" "${p:-0}"
    done
    awk -v rss="$rss" -v pss="$pss" 'BEGIN {
      printf "  total              RSS %6.1f MiB  PSS %6.1f MiB   (target <= 200 MB)\n", rss / 1024, pss / 1024 }'
  fi
  tree=$(process_tree "$SHELL_PID")
  kill "$SHELL_PID" 2>/dev/null
  wait "$SHELL_PID" 2>/dev/null || true
  SHELL_PID=""
  # WebKit's helper processes leave with the shell; wait for them before the next run.
  for pid in $tree; do
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  done
done

sorted=$(printf '%s\n' "${shown[@]}" | sort -n)
median=$(echo "$sorted" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
best=$(echo "$sorted" | head -1)
echo "start -> window shown: median $median ms, best $best ms over $RUNS runs   (target <= 500 ms)"
