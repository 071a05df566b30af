#!/usr/bin/env bash
# Platform-task runner throughput: items per second through the gateway against the sandbox
# platform (no latency), straight and relayed by the login machine program, beside plain reads of
# the same product in the same run.
# Usage: bench/dispatch.sh   LX_BENCH_ITEMS (1000), LX_BUILD_DIR (build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LX_BUILD_DIR:-build}
cmake --build "$build" -j2 --target lx-bench-dispatch >/dev/null
"$build/bin/lx-bench-dispatch" --items "${LX_BENCH_ITEMS:-1000}"
