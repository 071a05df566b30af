# The entry points: `make run` and `make test` (see README). `make build` builds everything.
SHELL := /bin/bash
BUILD_DIR ?= build
JOBS ?= 2

.PHONY: run test build setup web native format bench

setup:
	@scripts/setup.sh

web: setup
	@npm run --silent build

native: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -Wno-dev >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) -- --no-print-directory

build: web
	@$(MAKE) --no-print-directory native

run: build
	@scripts/run.sh

test: build
	@scripts/test.sh

bench: build
	@bench/run.sh

format:
	@find shell service -name '*.cpp' -o -name '*.h' | grep -v generated | xargs clang-format -i
	@npx prettier --write --log-level warn src tests
