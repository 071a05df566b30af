#!/usr/bin/env bash
# The service under AddressSanitizer and UndefinedBehaviorSanitizer, built with clang in its own
# build directory, and its fuzz targets (libFuzzer).
#
#   scripts/sanitize.sh test   service tests once, then each fuzz target for a few seconds on its
#                              seed corpus (part of make test)
#   scripts/sanitize.sh fuzz   each fuzz target for FUZZ_SECONDS (default 300), the corpus kept
#                              growing in build/sanitize/corpus (make fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-test}
dir=${SANITIZE_BUILD_DIR:-build/sanitize}
targets=(query_string json_body money jwe_opener)

if [[ ! -f $dir/CMakeCache.txt ]]; then
  CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-O1 -g" -DLX_SANITIZE=ON -DLX_WARNINGS_AS_ERRORS=OFF -Wno-dev >/dev/null
fi
cmake --build "$dir" -j "${JOBS:-2}" --target service_tests "${targets[@]/#/lx-fuzz-}" >"$dir/build.log" 2>&1 ||
  { cat "$dir/build.log"; exit 1; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_fuzzer() {  # name seconds corpus-directory…
  local name=$1 seconds=$2
  shift 2
  echo "fuzz $name: ${seconds} s"
  "$dir/bin/lx-fuzz-$name" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -print_final_stats=0 "$@" 2>"$dir/fuzz-$name.log" ||
    { tail -n 60 "$dir/fuzz-$name.log"; echo "fuzz $name: FAILED (log: $dir/fuzz-$name.log)"; exit 1; }
  grep -E '^(#[0-9]+\s+DONE|Done)' "$dir/fuzz-$name.log" | tail -n 1 || true
}

case $mode in
  test)
    "$dir/bin/service_tests" --gtest_brief=1
    for name in "${targets[@]}"; do
      # Read-only seeds: new inputs go to a scratch folder, not into the repository.
      scratch=$(mktemp -d)
      run_fuzzer "$name" "${FUZZ_TEST_SECONDS:-5}" "$scratch" "service/fuzz/corpus/$name"
      rm -rf "$scratch"
    done
    ;;
  fuzz)
    for name in "${targets[@]}"; do
      mkdir -p "$dir/corpus/$name"
      run_fuzzer "$name" "${FUZZ_SECONDS:-300}" "$dir/corpus/$name" "service/fuzz/corpus/$name"
    done
    ;;
  *)
    echo "usage: $0 test|fuzz" >&2
    exit 2
    ;;
esac
