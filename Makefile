# The entry points: `make run` and `make test` (see README). `make build` builds what changed since
# the last build and nothing else, one line per part; a part that fails prints its whole log (every
# log is kept in build/logs/).
SHELL := /bin/bash
.SHELLFLAGS := -eu -o pipefail -c
.ONESHELL:
BUILD_DIR ?= build
JOBS ?= 2
# Native targets to build (all when empty), e.g. NATIVE_TARGETS=zo-zoradovu.
NATIVE_TARGETS ?=
LOGS = $(BUILD_DIR)/logs

# What the interface build reads: its sources, configuration, lock file and generated inputs. The
# digest of their contents (files Git tracks or would track) decides whether the build runs.
WEB_INPUTS = src public index.html env.d.ts package.json package-lock.json vite.config.ts \
  tsconfig.json tsconfig.app.json tsconfig.node.json tsconfig.vitest.json permissions \
  scripts/generate-permissions.mjs
WEB_DIGEST = $(BUILD_DIR)/web-inputs.sha1
# The interface is built here, then copied into dist/ file by file, only where a file's content
# changed: the shell re-embeds the interface, and relinks, only when dist/ really changed.
WEB_STAGING = $(BUILD_DIR)/web

.PHONY: run test build setup web native format bench fuzz check-incremental

# $(call fail,<part>): prints the part's log and stops.
define fail
{ cat $(LOGS)/$(1).log; echo "$(1): FAILED (log above, kept in $(LOGS)/$(1).log)"; exit 1; } >&2
endef

setup:
	@scripts/setup.sh

web: setup
	@mkdir -p $(LOGS)
	inputs=$$(git ls-files -co --exclude-standard -- $(WEB_INPUTS) 2>/dev/null ||
	  find $(WEB_INPUTS) -type f 2>/dev/null)
	digest=$$(LC_ALL=C sort <<<"$$inputs" | xargs -d '\n' sha1sum 2>&1 | sha1sum | cut -c1-40)
	if [[ -f dist/index.html && -f $(WEB_DIGEST) && "$$(<$(WEB_DIGEST))" == "$$digest" ]]; then
	  echo "web:    up to date"
	  exit 0
	fi
	started=$$SECONDS
	mkdir -p dist
	npm run --silent build -- --outDir $(WEB_STAGING) >$(LOGS)/web.log 2>&1 || $(call fail,web)
	changed=0
	while IFS= read -r -d '' file; do
	  target=dist/$${file#$(WEB_STAGING)/}
	  cmp -s "$$file" "$$target" && continue
	  mkdir -p "$$(dirname "$$target")"
	  cp "$$file" "$$target"
	  changed=$$((changed + 1))
	done < <(find $(WEB_STAGING) -type f -print0)
	while IFS= read -r -d '' file; do
	  [[ -e "$(WEB_STAGING)/$${file#dist/}" ]] && continue
	  rm -f "$$file"
	  changed=$$((changed + 1))
	done < <(find dist -type f -print0)
	echo "$$digest" >$(WEB_DIGEST)
	echo "web:    built in $$((SECONDS - started)) s; $$changed file(s) of dist/ changed"

native:
	@mkdir -p $(LOGS)
	started=$$SECONDS
	: >$(LOGS)/native.log
	# Configured once; CMake re-configures by itself when a CMakeLists.txt changes.
	if [[ ! -f $(BUILD_DIR)/CMakeCache.txt ]]; then
	  generator=$$(command -v ninja >/dev/null && echo Ninja || echo "Unix Makefiles")
	  cmake -S . -B $(BUILD_DIR) -G "$$generator" -DCMAKE_BUILD_TYPE=Release -Wno-dev \
	    >>$(LOGS)/native.log 2>&1 || $(call fail,native)
	fi
	cmake --build $(BUILD_DIR) -j $(JOBS) $(if $(NATIVE_TARGETS),--target $(NATIVE_TARGETS)) \
	  >>$(LOGS)/native.log 2>&1 || $(call fail,native)
	linked=$$({ grep -oE 'Linking CXX (executable|static library) [^ ]+' $(LOGS)/native.log || true; } |
	  awk '{ n = split($$NF, p, "/"); printf "%s%s", (NR > 1 ? ", " : ""), p[n] }')
	if [[ -n "$$linked" ]]; then
	  echo "native: built in $$((SECONDS - started)) s; linked $$linked"
	else
	  echo "native: up to date"
	fi

build: web
	@$(MAKE) --no-print-directory native

run: build
	@scripts/run.sh

test: build
	@scripts/test.sh

bench: build
	@bench/run.sh

# Each fuzz target for FUZZ_SECONDS (300) in the sanitizer build (clang, build/sanitize).
fuzz: setup
	@scripts/sanitize.sh fuzz

# A second build with nothing changed must leave every output as it was: the interface, the
# embedded resources and every program (their modification times are compared).
check-incremental:
	@outputs() { find dist $(BUILD_DIR)/bin $(BUILD_DIR)/shell/generated -type f -printf '%p %T@\n' | LC_ALL=C sort; }
	before=$$(outputs)
	log=$$($(MAKE) --no-print-directory build 2>&1) || { echo "$$log" >&2; exit 1; }
	after=$$(outputs)
	if [[ "$$before" != "$$after" ]]; then
	  echo "$$log"
	  echo "a second build with nothing changed rewrote:"
	  diff <(echo "$$before") <(echo "$$after") | grep '^>' | cut -d' ' -f2
	  exit 1
	fi >&2
	echo "a second build rebuilt nothing ($$(wc -l <<<"$$before") outputs unchanged)"

format:
	@find shell service -name '*.cpp' -o -name '*.h' | grep -v generated | xargs clang-format -i
	npx prettier --write --log-level warn src tests
