#!/usr/bin/env bash
# Account creates per second under concurrent clients, on each store the service runs on:
#   - one instance on SQLite;
#   - one instance on PostgreSQL (a scratch cluster, stopped and removed at the end);
#   - two instances on one PostgreSQL database, the clients split between them (both given the
#     same --sealing-key-file and --secret-key-file, as one deployment's instances must be).
# Each store is seeded first with LX_BENCH_ACCOUNTS accounts of one tenant; then the clients,
# signed in as the tenant's administrator, POST /api/v1/game-accounts as the interface does (a
# sealed body with a game password, an idempotency key) without pause on kept-alive connections.
# Prints one table: creates per second, p50/p95 time of a create and the failed creates.
# Neither store syncs to disk at each commit here: SQLite runs with synchronous = NORMAL (its
# setting in production too), the scratch cluster without fsync; a production PostgreSQL with
# synchronous_commit on waits for a WAL flush at each commit on top.
# Usage: bench/write_throughput.sh
#   LX_BENCH_CLIENTS (16) concurrent clients, LX_BENCH_SECONDS (10) counted after a 2 s warm-up,
#   LX_BENCH_ACCOUNTS (10000) accounts seeded first, LX_BENCH_PORT (18790, and the next one for
#   the second instance), LX_BUILD_DIR (build).
set -euo pipefail
cd "$(dirname "$0")/.."

clients=${LX_BENCH_CLIENTS:-16}
seconds=${LX_BENCH_SECONDS:-10}
accounts=${LX_BENCH_ACCOUNTS:-10000}
port=${LX_BENCH_PORT:-18790}
build=${LX_BUILD_DIR:-build}

cmake --build "$build" -j2 --target zo-zoradovu-service lx-bench-accounts >/dev/null
source bench/service_lib.sh

second_pid=""
stop_everything() {
  stop_pid "$second_pid"
  cleanup
  stop_scratch_postgres
}
trap stop_everything EXIT
trap 'exit 130' INT TERM
start_scratch_postgres

# seed DATA [--database URL]: the seeding tool, its log shown only when it fails.
seed() {
  local data=$1
  shift
  "$build/bin/lx-bench-accounts" seed --data "$data" --count "$accounts" "$@" \
    2>"$scratch/seed.log" >/dev/null || { cat "$scratch/seed.log" >&2; return 1; }
}
json_field() { sed -E "s/.*\"$1\":\"([^\"]+)\".*/\\1/" "$2"; }
# load DATA PORTS: the clients against PORTS (comma-separated); "creates/s p50 p95 failed".
load() {
  "$build/bin/lx-bench-accounts" create --ports "$2" --token "$(json_field token "$1/bench.json")" \
    --game "$(json_field gameId "$1/bench.json")" --clients "$clients" --seconds "$seconds"
}

rows=()

data="$scratch/sqlite"
seed "$data"
start_store_service "$build" "$port" "$data"
service_pid=$started
rows+=("one instance, SQLite|$(load "$data" "$port")")
stop_pid "$service_pid"
service_pid=""

pg_database create bench_one
data="$scratch/pg-one"
seed "$data" --database "$pg_url/bench_one"
start_store_service "$build" "$port" "$data" --database "$pg_url/bench_one"
service_pid=$started
rows+=("one instance, PostgreSQL|$(load "$data" "$port")")
stop_pid "$service_pid"
service_pid=""

# Two instances, each with a data directory of its own and the keys of the first.
pg_database create bench_two
data="$scratch/pg-two"
seed "$data" --database "$pg_url/bench_two"
keys=(--sealing-key-file "$data/jwe-private-key.pem" --secret-key-file "$data/secret.key")
start_store_service "$build" "$port" "$data" --database "$pg_url/bench_two" "${keys[@]}"
service_pid=$started
start_store_service "$build" $((port + 1)) "$scratch/pg-two-b" --database "$pg_url/bench_two" "${keys[@]}"
second_pid=$started
rows+=("two instances, one PostgreSQL database|$(load "$data" "$port,$((port + 1))")")
stop_pid "$second_pid"
second_pid=""
stop_pid "$service_pid"
service_pid=""

echo "POST /api/v1/game-accounts, $clients clients without pause, ${seconds} s after a 2 s warm-up," \
  "$accounts accounts seeded first; $(nproc) cores"
printf '| %-40s | %10s | %8s | %8s | %7s |\n' "setup" "creates/s" "p50 ms" "p95 ms" "failed"
printf '|%s|-----------:|---------:|---------:|--------:|\n' "$(printf -- '-%.0s' $(seq 1 42))"
for row in "${rows[@]}"; do
  read -r rate p50 p95 failed <<<"${row#*|}"
  printf '| %-40s | %10s | %8s | %8s | %7s |\n' "${row%%|*}" "$rate" "$p50" "$p95" "$failed"
done
