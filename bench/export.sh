#!/usr/bin/env bash
# The workbook export at volume: seeds a SQLite store with N accounts of one tenant (default
# 100 000, the most one export takes), starts the real service on it and prints the time of
# GET /game-accounts/export with the default columns (median of 3) and the service's peak
# memory above its idle size, beside the first inventory page measured in the same run.
# Targets at 100 000 accounts: at most 10 s and at most 150 MB above idle.
# Usage: bench/export.sh [count]   LX_BENCH_PORT (18797), LX_BUILD_DIR (build).
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-100000}
port=${LX_BENCH_PORT:-18797}
build=${LX_BUILD_DIR:-build}

cmake --build "$build" -j2 --target zo-zoradovu-service lx-bench-accounts >/dev/null
source bench/service_lib.sh
json_field() { sed -E "s/.*\"$1\":\"([^\"]+)\".*/\\1/" "$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
memory_kb() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$service_pid/status"; }

"$build/bin/lx-bench-accounts" seed --data "$scratch/data" --count "$count"
start_store_service "$build" "$port" "$scratch/data"
service_pid=$started
token=$(json_field token "$scratch/data/bench.json")
measure() {
  "$build/bin/lx-bench-accounts" measure --port "$port" --token "$token" --path "$1" --count "$2"
}
# The list first (it also warms the store's pages), then the idle size, then the export.
read -r list50 list95 _ <<<"$(measure '/api/v1/game-accounts?page=1&pageSize=20' 20)"
idle=$(memory_kb VmRSS)
idle_anon=$(memory_kb RssAnon)
# Sampled while the exports run: the peak of the whole size, and of the private (anonymous) part
# alone; the rest is the store's file mapped into memory, which the system may take back.
(
  peak_anon=0
  while kill -0 "$service_pid" 2>/dev/null; do
    anon=$(memory_kb RssAnon)
    [ "${anon:-0}" -le "$peak_anon" ] || { peak_anon=$anon; echo "$peak_anon" >"$scratch/peak-anon"; }
    sleep 0.05
  done
) &
sampler=$!
read -r export50 _ export_max _ <<<"$(measure /api/v1/game-accounts/export 3)"
peak=$(memory_kb VmHWM)
kill "$sampler" 2>/dev/null || true
peak_anon=$(cat "$scratch/peak-anon")
size=$(curl -fs -H "Cookie: lx_session=$token" "http://127.0.0.1:$port/api/v1/game-accounts/export" |
  wc -c)

printf '| measure (%s accounts, SQLite) | figure | reference in the same run | target |\n' "$count"
printf '|---|--:|--:|--:|\n'
printf '| export, default columns (median of 3; slowest) | %s s (%s s) | inventory page %s ms p50, %s ms p95 | ≤ 10 s |\n' \
  "$(ratio "$export50" 1000)" "$(ratio "$export_max" 1000)" "$list50" "$list95"
printf '| service peak memory above idle | %s MB | idle %s MB | ≤ 150 MB |\n' \
  "$(ratio $((peak - idle)) 1024)" "$(ratio "$idle" 1024)"
printf '| private (anonymous) memory above idle, sampled every 50 ms | %s MB | idle %s MB | — |\n' \
  "$(ratio $((peak_anon - idle_anon)) 1024)" "$(ratio "$idle_anon" 1024)"
printf '| store file | %s MB | — | — |\n' "$(ratio "$(du -sk "$scratch/data" | cut -f1)" 1024)"
printf '| answer size (base64 JSON) | %s MB | — | — |\n' "$(ratio "$size" 1048576)"
