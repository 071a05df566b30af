#!/usr/bin/env bash
# Starts the reference service on its embedded SQLite store and, when a display exists,
# the desktop window; without a display it prints the web edition's address.
set -euo pipefail
cd "$(dirname "$0")/.."

listen="${LX_LISTEN:-127.0.0.1:8787}"
origin="http://${listen}"
service=build/bin/zo-zoradovu-service
desktop=build/bin/zo-zoradovu

"$service" --listen "$listen" --web "$PWD/dist" --demo &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true' EXIT INT TERM

for _ in $(seq 1 100); do
  if curl -fsS "$origin/api/v1/auth/status" >/dev/null 2>&1; then break; fi
  if ! kill -0 "$service_pid" 2>/dev/null; then
    echo "run: the service did not start (is $listen already in use?)" >&2
    exit 1
  fi
  sleep 0.1
done

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: service at $origin; opening the desktop window" >&2
  "$desktop"
else
  echo "砺星号商工作台 web edition: $origin/"
  echo "(no display found; press Ctrl+C to stop the service)"
  wait "$service_pid"
fi
