#!/usr/bin/env bash
# clang-tidy over our C++ sources (service/, shell/, bench/, sandbox/, agent/) with the checks of .clang-tidy; any
# finding fails. Reads the compile commands of a configured build directory (default build/).
#   scripts/lint-cpp.sh [build-dir] [file-regex]
# Runs two files at a time (the machine has two cores); generated sources in the build
# directory are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build}
filter=${2:-"^$root/(service|shell|bench|sandbox|agent)/.*\\.cpp\$"}
if [[ ! -f "$build/compile_commands.json" ]]; then
  echo "lint-cpp: $build/compile_commands.json is missing; configure the build first" >&2
  exit 2
fi
started=$(date +%s)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -p "$build" -j 2 -quiet -extra-arg=-fno-color-diagnostics "$filter" >"$log" 2>&1 || status=$?
# The findings only, without clang-tidy's progress lines.
grep -v -E '^(Running clang-tidy|[0-9]+ warnings? (and [0-9]+ errors? )?generated|Suppressed [0-9]+ warnings|Use -header-filter|clang-tidy-[0-9]+ |Enabled checks:|    [a-z]+-)' "$log" || true
echo "lint-cpp: clang-tidy finished in $(($(date +%s) - started)) s (exit $status)"
exit "$status"
