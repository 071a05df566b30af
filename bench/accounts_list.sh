#!/usr/bin/env bash
# The inventory list at volume, on SQLite and on PostgreSQL in the same run: seeds, for each
# count, a SQLite store and a database of a scratch PostgreSQL cluster with the same accounts of
# one tenant (the store's bulk path, not HTTP; PostgreSQL's statistics brought up to date after),
# starts the real service on each (both at once, each combination measured on one right after
# the other) and prints one table per count: per filter combination, the p50/p95 time of
# GET /game-accounts in ms on either store and the number of matching accounts (both numbers
# when the stores disagree). Combinations narrowed only by game, status row and account status
# take their figures from the running summary; every other one counts its figures over the rows.
# Targets at 1 000 000 accounts, for every combination: a p95 of at most 100 ms on SQLite, and on
# PostgreSQL a p95 of at most 100 ms and at most twice SQLite's.
# Usage: bench/accounts_list.sh [counts…]   (default: 100000 1000000)
#   LX_BENCH_REQUESTS (default 50) requests per combination and store, cut short (to no fewer than
#   5) once LX_BENCH_SECONDS (15) are spent on them: the combinations that count figures over most
#   of a million accounts take seconds a request; LX_BENCH_PORT (18787, and the next one for the
#   service on PostgreSQL), LX_BUILD_DIR (build).
set -euo pipefail
cd "$(dirname "$0")/.."

counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(100000 1000000)
requests=${LX_BENCH_REQUESTS:-50}
budget=${LX_BENCH_SECONDS:-15}
port=${LX_BENCH_PORT:-18787}
build=${LX_BUILD_DIR:-build}

cmake --build "$build" -j2 --target zo-zoradovu-service lx-bench-accounts >/dev/null
source bench/service_lib.sh

# One scratch PostgreSQL cluster for the whole run, stopped and removed however the run ends.
seeding=()
pg_service_pid=""
stop_services() {
  stop_pid "$service_pid"
  stop_pid "$pg_service_pid"
  service_pid=""
  pg_service_pid=""
}
stop_everything() {
  for pid in "${seeding[@]}"; do
    pkill -P "$pid" 2>/dev/null || true  # the tool the seeding subshell runs
    wait "$pid" 2>/dev/null || true
  done
  stop_services
  cleanup
  stop_scratch_postgres
}
trap stop_everything EXIT
trap 'exit 130' INT TERM
start_scratch_postgres

# seed NAME ARGS…: the seeding tool; what it prints in $scratch/NAME.seeded, its log shown only
# when it fails.
seed() {
  local name=$1
  shift
  "$build/bin/lx-bench-accounts" seed "$@" >"$scratch/$name.seeded" 2>"$scratch/$name.log" ||
    { cat "$scratch/$name.log" >&2; return 1; }
}
json_field() { sed -E "s/.*\"$1\":\"([^\"]+)\".*/\\1/" "$2"; }

statuses='%E5%BE%85%E4%B8%8A%E6%9E%B6,%E5%B7%B2%E4%B8%8A%E6%9E%B6'  # 待上架,已上架
problem='%E9%97%AE%E9%A2%98%E5%8F%B7'                            # 问题号
title='%E5%8E%8B%E6%B5%8B%E8%B4%A6%E5%8F%B7%2012345'  # "压测账号 12345" (the client would send a + as %2B)
page='page=1&pageSize=20'
by_intake='sortBy=acquiredAt&sortOrder=desc&page=2&pageSize=20'
# Label, then query; GAME stands for the first game's id, which each store has its own of.
combinations=(
  "unfiltered, first page (figures from the summary)" "$page"
  "game + 2 statuses, by intake, page 2 (summary)" "gameId=GAME&statuses=$statuses&$by_intake"
  "account status 问题号, by number" "accountStatus=$problem&sortBy=number&$page"
  "price range" "minPrice=100&maxPrice=400&$page"
  "game + 2 statuses + price range, by intake"
  "gameId=GAME&statuses=$statuses&minPrice=100&maxPrice=400&$by_intake"
  "cost range + bound phone" "minCost=100&maxCost=200&hasPhone=1&$page"
  "created in a day range" "createdFrom=2000-01-01&createdTo=2100-01-01&$page"
  "search: one phone (q=13810012345)" "q=13810012345&$page"
  "search: Chinese title (q=压测账号 12345)" "q=$title&$page"
  "search: 2 characters (q=88, no trigram: scan)" "q=88&$page"
  "price range + search: phone fragment (q=1001234)" "minPrice=100&maxPrice=400&q=1001234&$page"
  "game + statuses + price + search (q=1001234)"
  "gameId=GAME&statuses=$statuses&minPrice=100&maxPrice=400&q=1001234&$page"
  "price range + search matching 3/4 of all (q=138)" "minPrice=100&maxPrice=400&q=138&$page"
)

# measure_all: every combination on the SQLite service, then at once on the PostgreSQL one, so
# that both meet the same load of the machine; appends "p50 p95 slowest matching requests" per
# combination to $scratch/sqlite.figures and $scratch/postgresql.figures.
measure_all() {
  local i store at data
  : >"$scratch/sqlite.figures"
  : >"$scratch/postgresql.figures"
  for ((i = 0; i < ${#combinations[@]}; i += 2)); do
    for store in sqlite postgresql; do
      at=$port data="$scratch/sqlite-$count"
      [ "$store" = sqlite ] || at=$((port + 1)) data="$scratch/pg-$count"
      "$build/bin/lx-bench-accounts" measure --port "$at" --count "$requests" --max-seconds "$budget" \
        --token "$(json_field token "$data/bench.json")" \
        --path "/api/v1/game-accounts?${combinations[i + 1]//GAME/$(json_field gameId "$data/bench.json")}" \
        >>"$scratch/$store.figures"
    done
  done
}

for count in "${counts[@]}"; do
  echo "== $count accounts: SQLite beside PostgreSQL, $requests requests per combination =="
  database="bench_$count"
  pg_database create "$database"
  # Both stores at once: SQLite's seeding keeps one core busy in the tool, PostgreSQL's the other
  # in the server. In the background, so that an interrupt is handled at once.
  seed sqlite --data "$scratch/sqlite-$count" --count "$count" &
  seeding=($!)
  seed postgresql --data "$scratch/pg-$count" --count "$count" --database "$pg_url/$database" &
  seeding+=($!)
  for pid in "${seeding[@]}"; do wait "$pid"; done
  seeding=()
  cat "$scratch/sqlite.seeded" "$scratch/postgresql.seeded"

  start_store_service "$build" "$port" "$scratch/sqlite-$count"
  service_pid=$started
  start_store_service "$build" $((port + 1)) "$scratch/pg-$count" --database "$pg_url/$database"
  pg_service_pid=$started
  measure_all
  stop_services

  echo "times in ms"
  printf '| %-50s | %10s | %10s | %14s | %14s | %-17s |\n' "combination" "SQLite p50" \
    "SQLite p95" "PostgreSQL p50" "PostgreSQL p95" "matching"
  printf '|%s|-----------:|-----------:|---------------:|---------------:|%s|\n' \
    "$(printf -- '-%.0s' $(seq 1 52))" "$(printf -- '-%.0s' $(seq 1 19))"
  missed=()
  short=()
  i=0
  while read -r s50 s95 _ s_total s_n && read -r p50 p95 _ p_total p_n <&3; do
    label=${combinations[i]}
    [ "$s_n" -ge "$requests" ] && [ "$p_n" -ge "$requests" ] || short+=("$label ($s_n / $p_n)")
    matching=$s_total
    [ "$s_total" = "$p_total" ] || matching="$s_total / $p_total !"
    # printf pads by bytes: a Chinese character takes 3 bytes and 2 columns.
    width=$((50 + ($(printf '%s' "$label" | wc -c) - ${#label}) / 2))
    printf "| %-${width}s | %10s | %10s | %14s | %14s | %-17s |\n" "$label" "$s50" "$s95" \
      "$p50" "$p95" "$matching"
    if awk -v s="$s95" -v p="$p95" 'BEGIN { exit !(p > 100 || p > 2 * s) }'; then
      missed+=("$(awk -v l="$label" -v s="$s95" -v p="$p95" \
        'BEGIN { printf "  %s: p95 %s ms, %.1fx SQLite'"'"'s", l, p, p / s }')")
    fi
    i=$((i + 2))
  done <"$scratch/sqlite.figures" 3<"$scratch/postgresql.figures"
  if [ ${#short[@]} -gt 0 ]; then
    echo "timed on fewer requests within ${budget} s (SQLite / PostgreSQL):"
    printf '  %s\n' "${short[@]}"
  fi
  echo "PostgreSQL p95 at most 100 ms and at most twice SQLite's:" \
    "$((${#combinations[@]} / 2 - ${#missed[@]})) of $((${#combinations[@]} / 2)) combinations"
  [ ${#missed[@]} -eq 0 ] || printf '%s\n' "not met by:" "${missed[@]}"
  echo

  rm -rf "$scratch/sqlite-$count" "$scratch/pg-$count"
  pg_database drop "$database"
done
