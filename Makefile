# The two commands of the README. Both install what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

FUZZ_DIR ?= $(BUILD_DIR)-fuzz
FUZZ_SECONDS ?= 90

.PHONY: all deps configure build run test bench fuzz screenshot clean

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

# Tick precision of the main window; BENCH_QUICK=1 shortens the 1000 ms run.
# The worst file's cost per tick; BENCH_QUICK=1 or WORST_FILE_MIB=N shrinks
# its 1024 MiB file of CRs.
bench: build
	@$(BUILD_DIR)/bench/TickBench
	@$(BUILD_DIR)/bench/WorstFileBench

# The line source under libFuzzer, ASan and UBSan for FUZZ_SECONDS, built with
# clang into FUZZ_DIR; findings land there as crash-* files.
fuzz: deps
	@./fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# Renews docs/screenshot.png from the built program on a private Xvfb.
screenshot: build
	@./scripts/screenshot.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
