# The two commands of the README. Each installs what it is missing first, and
# only what it needs: make run the packages for building and running the
# program, make test those for the tests as well; the other checks add their
# own toolchains.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

FUZZ_DIR ?= $(BUILD_DIR)-fuzz
FUZZ_SECONDS ?= 90

# The build's own progress without make's notes on every folder it enters.
MAKEFLAGS += --no-print-directory

.PHONY: all deps deps-test configure-program configure build program run test sanitize windows test-windows bench fuzz screenshot install uninstall package clean

all: build

deps:
	@./scripts/install-deps.sh run

deps-test:
	@./scripts/install-deps.sh test

# A first configure without the tests, which need packages of their own; a
# folder that has them keeps them.
configure-program: deps
	@[ -f $(BUILD_DIR)/CMakeCache.txt ] || \
	 cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKADRIX_TESTS=OFF >/dev/null

configure: deps-test
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKADRIX_TESTS=ON >/dev/null

# The program alone.
program: configure-program
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target Kadrix

# Everything: the program, its desktop files, the tests and the benchmarks.
build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: program
	@./scripts/run.sh $(BUILD_DIR)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Every test again, built with AddressSanitizer and UBSan in a folder of its
# own. Leaks inside system libraries are suppressed in tests/lsan.supp, never
# the project's own.
SANITIZE_DIR ?= build-sanitize
sanitize:
	@./scripts/install-deps.sh sanitize
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKADRIX_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1 \
	 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	 ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# Kadrix for Windows, cross-built with MinGW against Qt for Windows, which is
# built once from Debian's source and kept in ~/.cache/kadrix/qt-windows:
# the folder $(WINDOWS_BUILD_DIR)/Kadrix, and beside it the installer and the
# zip of the folder.
WINDOWS_BUILD_DIR ?= build-windows
windows:
	@./scripts/install-deps.sh windows
	@./scripts/windows.sh $(WINDOWS_BUILD_DIR) $(JOBS)

# The same, then every test that runs on Windows under Wine, and the real
# program, its zip and its installer under Wine on a private X server, which
# grabs the screen and drags files with tools of the Linux build; the file
# names in an English and in a Russian Windows' code page.
test-windows: configure
	@./scripts/install-deps.sh windows
	@./scripts/test-windows.sh $(WINDOWS_BUILD_DIR) $(JOBS) $(BUILD_DIR)

# Tick precision of the main window, with the timerfd and with the portable
# tick timer, the worst file's cost per tick (WORST_FILE_MIB=N shrinks its
# 1024 MiB file of CRs), then Kadrix beside a bare Qt window on a private
# Xvfb, which renews docs/side-by-side.png, and the refreshes each line of
# both stays on displays of 60 and 144 Hz; BENCH_QUICK=1 shortens them all.
bench: build
	@$(BUILD_DIR)/bench/TickBench
	@echo; echo "The same with the portable tick timer (KADRIX_PORTABLE_TIMER=ON, built in $(BUILD_DIR)-portable-timer):"
	@cmake -S . -B $(BUILD_DIR)-portable-timer -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKADRIX_PORTABLE_TIMER=ON >/dev/null
	@cmake --build $(BUILD_DIR)-portable-timer -j $(JOBS) --target TickBench
	@$(BUILD_DIR)-portable-timer/bench/TickBench
	@$(BUILD_DIR)/bench/WorstFileBench
	@./bench/side-by-side.sh $(BUILD_DIR) docs/side-by-side.png

# The line source under libFuzzer, ASan and UBSan for FUZZ_SECONDS, built with
# clang into FUZZ_DIR; findings land there as crash-* files.
fuzz:
	@./scripts/install-deps.sh fuzz
	@./fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# Renews docs/screenshot.png from the built program on a private Xvfb.
screenshot: build
	@./scripts/screenshot.sh $(BUILD_DIR)

# Installs under PREFIX (DESTDIR stages it elsewhere). Only a missing build
# is configured first, so that `sudo make install` after `make` leaves the
# build folder to its owner.
install:
	@[ -f $(BUILD_DIR)/CMakeCache.txt ] || $(MAKE) configure-program
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"
	@sed 's|^|$(DESTDIR)|' $(BUILD_DIR)/install_manifest.txt >$(BUILD_DIR)/installed-files.txt

# Removes the files the last make install put in place.
uninstall:
	@[ -f $(BUILD_DIR)/installed-files.txt ] || { echo "Nothing was installed from $(BUILD_DIR)." >&2; exit 1; }
	@xargs -r -d '\n' rm -fv -- <$(BUILD_DIR)/installed-files.txt
	@rm -f $(BUILD_DIR)/installed-files.txt

# The Debian package of the same files under /usr, and the files a Debian
# package carries besides: $(BUILD_DIR)/kadrix_*.deb
package: configure-program
	@cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-portable-timer $(SANITIZE_DIR) $(WINDOWS_BUILD_DIR) $(FUZZ_DIR)
