# Two commands matter: `make run` and `make test`. Both install what is missing first.
SHELL := /bin/bash
BUILD := build
NPM_STAMP := node_modules/.package-lock.stamp
HOST_BUILD := $(BUILD)/host
XVFB := xvfb-run -a -s "-screen 0 1600x1000x24"
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps page host build run install uninstall test lint lint-host test-host-unit test-host-sanitize test-host-windows test-install test-unit test-page test-app bench interop clean

all: build

deps: $(BUILD)/.deps $(NPM_STAMP)

$(BUILD)/.deps: scripts/install-deps.sh
	@bash scripts/install-deps.sh
	@mkdir -p $(BUILD) && touch $@

$(NPM_STAMP): package-lock.json package.json tools/lint/package.json
	npm ci --no-audit --no-fund
	@touch $@

page: deps
	npx vite build --logLevel warn

host: page
	cmake -S host -B $(HOST_BUILD) -DCMAKE_BUILD_TYPE=Release -DPAGE_DIR=$(CURDIR)/$(BUILD)/page -DOUTPUT_DIR=$(CURDIR)/$(BUILD) >/dev/null
	cmake --build $(HOST_BUILD) -j2

build: host

run: build
	./$(BUILD)/plotmarch

# Binary, icons, desktop entry, file type and metainfo under PREFIX (DESTDIR honoured).
install: build
	PREFIX="$(PREFIX)" DESTDIR="$(DESTDIR)" bash scripts/install.sh install

uninstall:
	PREFIX="$(PREFIX)" DESTDIR="$(DESTDIR)" bash scripts/install.sh uninstall

test-install: build
	bash scripts/test-install.sh

lint-host: host
	bash scripts/lint-host.sh

test-host-unit: host
	cd $(HOST_BUILD) && ctest --output-on-failure

test-host-sanitize: host
	bash scripts/test-host-sanitize.sh

test-host-windows: deps
	bash scripts/test-host-windows.sh

# ESLint and Prettier over the page, the tests and the scripts (`npx prettier --write .` mends the format).
lint: deps
	npx eslint .
	npx prettier --check .

test-unit: deps
	npx tsc --noEmit -p tsconfig.json
	npx vitest run

test-page: page
	npx vitest run --config vitest.e2e.config.ts

test-app: host
	GSETTINGS_BACKEND=memory $(XVFB) npx vitest run --config vitest.host.config.ts

test: build
	bash scripts/test-all.sh

# The Mermaid round trip over a folder of flowcharts: `make interop [CORPUS=folder]` (README "Mermaid").
interop: deps
	node bench/interop.mjs $(CORPUS)

# Every benchmark, or some: `make bench BENCH="open drag"` (names in README "Benchmarks").
bench: build
	node bench/run.mjs $(BENCH)

clean:
	rm -rf $(BUILD)
