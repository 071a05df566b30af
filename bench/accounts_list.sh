#!/usr/bin/env bash
# The inventory list at volume: seeds scratch stores of 100 000 and 1 000 000 accounts of one
# tenant (the store's bulk path, not HTTP), starts the real service on each and prints, per
# filter combination, the p50/p95/slowest time of GET /game-accounts in ms with the number of
# matching accounts. Combinations narrowed only by game, status row and account status take
# their figures from the running summary; every other one counts its figures over the rows.
# The target is a p95 of at most 100 ms for every combination at 1 000 000 accounts.
# Usage: bench/accounts_list.sh [counts…]   (default: 100000 1000000)
#   LX_BENCH_REQUESTS (default 50) requests per combination, LX_BUILD_DIR (default build).
set -euo pipefail
cd "$(dirname "$0")/.."

counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100000 1000000)
requests=${LX_BENCH_REQUESTS:-50}
port=${LX_BENCH_PORT:-18787}
build=${LX_BUILD_DIR:-build}

cmake --build "$build" -j2 --target zo-zoradovu-service lx-bench-accounts >/dev/null
source bench/service_lib.sh

statuses='%E5%BE%85%E4%B8%8A%E6%9E%B6,%E5%B7%B2%E4%B8%8A%E6%9E%B6'  # 待上架,已上架
problem='%E9%97%AE%E9%A2%98%E5%8F%B7'                            # 问题号
title='%E5%8E%8B%E6%B5%8B%E8%B4%A6%E5%8F%B7%2012345'  # "压测账号 12345" (the client would send a + as %2B)

for count in "${counts[@]}"; do
  data="$scratch/data-$count"
  echo "== $count accounts =="
  "$build/bin/lx-bench-accounts" seed --data "$data" --count "$count" 2>/dev/null
  game=$(sed -E 's/.*"gameId":"([^"]+)".*/\1/' "$data/bench.json")
  token=$(sed -E 's/.*"token":"([^"]+)".*/\1/' "$data/bench.json")
  "$build/bin/zo-zoradovu-service" --data "$data" --listen "127.0.0.1:$port" 2>/dev/null &
  service_pid=$!
  for _ in $(seq 1 100); do
    curl -fs "http://127.0.0.1:$port/api/v1/auth/status" >/dev/null 2>&1 && break
    sleep 0.1
  done
  base=/api/v1/game-accounts
  page='page=1&pageSize=20'
  printf '| %-58s | %8s | %8s | %8s | %9s | %4s |\n' "combination" "p50 ms" "p95 ms" "max ms" "matching" "n"
  printf '|%s|---------:|---------:|---------:|----------:|-----:|\n' "$(printf -- '-%.0s' $(seq 1 60))"
  measure() {
    printf '| %-58s ' "$1"
    "$build/bin/lx-bench-accounts" measure --port "$port" --token "$token" --count "$requests" \
      --path "$base?$2"
  }
  measure "unfiltered, first page (figures from the summary)" "$page"
  measure "game + 2 statuses, by intake, page 2 (summary)" \
    "gameId=$game&statuses=$statuses&sortBy=acquiredAt&sortOrder=desc&page=2&pageSize=20"
  measure "account status 问题号, by number" "accountStatus=$problem&sortBy=number&$page"
  measure "price range" "minPrice=100&maxPrice=400&$page"
  measure "game + 2 statuses + price range, by intake" \
    "gameId=$game&statuses=$statuses&minPrice=100&maxPrice=400&sortBy=acquiredAt&sortOrder=desc&page=2&pageSize=20"
  measure "cost range + bound phone" "minCost=100&maxCost=200&hasPhone=1&$page"
  measure "created in a day range" "createdFrom=2000-01-01&createdTo=2100-01-01&$page"
  measure "search: one phone (q=13810012345)" "q=13810012345&$page"
  measure "search: Chinese title (q=压测账号 12345)" "q=$title&$page"
  measure "search: 2 characters (q=88, no trigram: scan)" "q=88&$page"
  measure "price range + search: phone fragment (q=1001234)" "minPrice=100&maxPrice=400&q=1001234&$page"
  measure "game + statuses + price + search (q=1001234)" \
    "gameId=$game&statuses=$statuses&minPrice=100&maxPrice=400&q=1001234&$page"
  measure "price range + search matching 3/4 of all (q=138)" "minPrice=100&maxPrice=400&q=138&$page"
  kill "$service_pid"
  wait "$service_pid" 2>/dev/null || true
  service_pid=""
  rm -rf "$data"
done
