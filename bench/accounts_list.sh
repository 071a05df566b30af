#!/usr/bin/env bash
# The inventory list at volume: seeds scratch stores of 100 000 and 1 000 000 accounts of one
# tenant (bulk SQL, not HTTP), starts the real service on each and prints p50/p95 of
#   - a filtered, sorted second page (game + two statuses, by intake time),
#   - the unfiltered first page (with its figures: total, totals, stats),
#   - pages whose filters the running figures cannot answer (figures counted over the rows).
# Usage: bench/accounts_list.sh [counts…]   (default: 100000 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."

counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100000 1000000)
requests=${LX_BENCH_REQUESTS:-200}
port=${LX_BENCH_PORT:-18787}

cmake --build build -j2 --target zo-zoradovu-service lx-bench-accounts >/dev/null
scratch=$(mktemp -d)
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

statuses='%E5%BE%85%E4%B8%8A%E6%9E%B6,%E5%B7%B2%E4%B8%8A%E6%9E%B6'  # 待上架,已上架

for count in "${counts[@]}"; do
  data="$scratch/data-$count"
  echo "== $count accounts =="
  build/bin/lx-bench-accounts seed --data "$data" --count "$count" 2>/dev/null
  game=$(sed -E 's/.*"gameId":"([^"]+)".*/\1/' "$data/bench.json")
  token=$(sed -E 's/.*"token":"([^"]+)".*/\1/' "$data/bench.json")
  build/bin/zo-zoradovu-service --data "$data" --listen "127.0.0.1:$port" 2>/dev/null &
  service_pid=$!
  for _ in $(seq 1 100); do
    curl -fs "http://127.0.0.1:$port/api/v1/auth/status" >/dev/null 2>&1 && break
    sleep 0.1
  done
  measure() {
    printf '%-44s ' "$1"
    build/bin/lx-bench-accounts measure --port "$port" --token "$token" --count "$3" --path "$2"
  }
  base=/api/v1/game-accounts
  measure "filtered page 2 (game, 2 statuses, by intake)" \
    "$base?gameId=$game&statuses=$statuses&sortBy=acquiredAt&sortOrder=desc&page=2&pageSize=20" \
    "$requests"
  measure "unfiltered first page with figures" "$base?page=1&pageSize=20" "$requests"
  measure "game, 2 statuses, price range (over rows)" \
    "$base?gameId=$game&statuses=$statuses&minPrice=100&maxPrice=400&sortBy=acquiredAt&sortOrder=desc&page=2&pageSize=20" \
    20
  measure "price range + search (figures over rows)" \
    "$base?minPrice=100&maxPrice=400&q=138&page=1&pageSize=20" 20
  kill "$service_pid"
  wait "$service_pid" 2>/dev/null || true
  service_pid=""
  rm -rf "$data"
done
