#!/usr/bin/env bash
# Runs every test: C++ unit tests, interface unit tests, end-to-end tests in Chromium against
# the real service, and the desktop program in a real window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1

step() { printf '\n== %s ==\n' "$1"; }

step "interface lint and type check (ESLint, vue-tsc; every warning fails)"
npm run --silent lint
npm run --silent typecheck

step "a second build with nothing changed rebuilds nothing"
make --no-print-directory check-incremental

step "C++ unit tests"
ctest --test-dir build --output-on-failure -j 2

step "C++ service tests on PostgreSQL (a scratch cluster, removed afterwards)"
pg_dir=$(mktemp -u "${TMPDIR:-/tmp}/lx-pg.XXXXXX")
trap 'scripts/pg-scratch.sh stop "$pg_dir"' EXIT
pg_url=$(scripts/pg-scratch.sh start "$pg_dir")
LX_TEST_POSTGRESQL=$pg_url build/bin/service_tests --gtest_brief=1
scripts/pg-scratch.sh stop "$pg_dir"

step "C++ service tests under AddressSanitizer and UndefinedBehaviorSanitizer; fuzz targets on their seeds"
scripts/sanitize.sh test

step "C++ lint (clang-tidy, every finding fails)"
scripts/lint-cpp.sh build

step "interface unit tests"
npx vitest run --config vitest.config.ts

step "end-to-end tests (Chromium, web edition)"
npx playwright test --config tests/e2e/playwright.config.ts

step "desktop tests (Xvfb)"
xvfb-run -a -s "-screen 0 1600x1000x24" npx vitest run --config tests/desktop/vitest.config.ts

printf '\nmake test: all suites passed\n'
