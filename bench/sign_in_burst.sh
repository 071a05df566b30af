#!/usr/bin/env bash
# Password guessing in a burst: starts the real service (production password cost) with the demo
# data on a scratch store and prints, side by side, its peak resident memory and the p50/p95 of
# a signed-in user's inventory list, first alone and then while 64 clients send wrong passwords
# without pause. Targets: memory ≤ 300 MB, list p95 ≤ 100 ms during the burst.
# Usage: bench/sign_in_burst.sh
#   LX_BENCH_CONCURRENT (64) guessing clients, LX_BENCH_SECONDS (10) per measurement,
#   LX_BENCH_PORT (18789), LX_BUILD_DIR (build).
set -euo pipefail
cd "$(dirname "$0")/.."

port=${LX_BENCH_PORT:-18789}
build=${LX_BUILD_DIR:-build}
password=Bench-demo-1

cmake --build "$build" -j2 --target zo-zoradovu-service lx-bench-sign-in-burst >/dev/null
scratch=$(mktemp -d)
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

XDG_CONFIG_HOME="$scratch" "$build/bin/zo-zoradovu-service" --data "$scratch/data" \
  --web "$scratch/no-web" --listen "127.0.0.1:$port" --demo --demo-password "$password" \
  --admin-password Bench-admin-1 2>"$scratch/service.log" &
service_pid=$!
for _ in $(seq 1 300); do
  curl -fs "http://127.0.0.1:$port/api/v1/auth/status" >/dev/null 2>&1 && break
  sleep 0.1
done

"$build/bin/lx-bench-sign-in-burst" --port "$port" --pid "$service_pid" --username demo \
  --password "$password" --concurrent "${LX_BENCH_CONCURRENT:-64}" \
  --seconds "${LX_BENCH_SECONDS:-10}"
