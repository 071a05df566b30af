#!/usr/bin/env bash
# The service while clients hold connections open by sending their requests slowly: starts the
# real service with the demo data on a scratch store and prints, side by side, the p50/p99 of a
# fresh GET /api/v1/auth/status and the p50/p95 of the inventory list (page 1 of 20, signed in as
# the demo administrator) under 16 listing clients, first alone and then with 500 slow
# connections open (each sends one more header line every 2 s, from ten other loopback
# addresses). The target is an /auth/status p99 of at most 100 ms with the slow connections open.
# Usage: bench/slow_clients.sh
#   LX_BENCH_SLOW (500) slow connections, LX_BENCH_LISTERS (16) listing clients,
#   LX_BENCH_SECONDS (10) per measurement, LX_BENCH_PORT (18788), LX_BUILD_DIR (build).
set -euo pipefail
cd "$(dirname "$0")/.."

port=${LX_BENCH_PORT:-18788}
build=${LX_BUILD_DIR:-build}
password=Bench-demo-1

cmake --build "$build" -j2 --target zo-zoradovu-service lx-bench-slow-clients >/dev/null
source bench/service_lib.sh

start_demo_service "$build" "$port" "$password"
grep -m1 "worker threads" "$scratch/service.log" | sed -E 's/^\S+ [A-Z]+ //' || true

"$build/bin/lx-bench-slow-clients" --port "$port" --username demo --password "$password" \
  --slow "${LX_BENCH_SLOW:-500}" --listers "${LX_BENCH_LISTERS:-16}" \
  --seconds "${LX_BENCH_SECONDS:-10}"
