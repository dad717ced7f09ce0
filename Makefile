# The two commands of the README. Both install what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build run test bench screenshot clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@./scripts/run.sh $(BUILD_DIR)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Tick precision of the main window, then Kadrix beside a bare Qt window on a
# private Xvfb, which renews docs/side-by-side.png; BENCH_QUICK=1 shortens both.
bench: build
	@$(BUILD_DIR)/bench/TickBench
	@./bench/side-by-side.sh $(BUILD_DIR) docs/side-by-side.png

# Renews docs/screenshot.png from the built program on a private Xvfb.
screenshot: build
	@./scripts/screenshot.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
