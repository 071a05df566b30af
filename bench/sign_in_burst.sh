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
source bench/service_lib.sh

start_demo_service "$build" "$port" "$password"

"$build/bin/lx-bench-sign-in-burst" --port "$port" --pid "$service_pid" --username demo \
  --password "$password" --concurrent "${LX_BENCH_CONCURRENT:-64}" \
  --seconds "${LX_BENCH_SECONDS:-10}"
