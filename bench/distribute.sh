#!/usr/bin/env bash
# Distribution of many accounts to two stores against the sandbox platform (no latency): the
# distribute call, the time until every item ended, and the task center's change feed among
# many tasks, beside an inventory page and the cheapest signed-in call in the same run.
# Usage: bench/distribute.sh   LX_BENCH_ACCOUNTS (500), LX_BENCH_TASKS (10000), LX_BUILD_DIR (build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LX_BUILD_DIR:-build}
cmake --build "$build" -j2 --target lx-bench-distribute >/dev/null
"$build/bin/lx-bench-distribute" --accounts "${LX_BENCH_ACCOUNTS:-500}" --tasks "${LX_BENCH_TASKS:-10000}"
