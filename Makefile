# Set-up commands: `make demo` and `make test`.
JOBS ?= $(shell nproc)
# `make install`: where the program goes, and the staging folder of a package build.
PREFIX ?= /usr/local
DESTDIR ?=
BUILD ?= build
# `make demo` builds the program alone, without the tests, in a folder of its own.
DEMO_BUILD ?= build-demo
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
WINDOWS_BUILD ?= build-windows
# A hung test fails after this many seconds instead of holding up the run.
TEST_TIMEOUT ?= 600
CMAKE_FLAGS ?=
# `make fuzz`: seconds per target, and the longest input tried (room for inputs far larger than
# the seeds, such as a long string repeated through YAML aliases).
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 60
FUZZ_MAX_LEN ?= 262144
# Relative paths in the compiler cache, so clean checkouts elsewhere reuse it. Files built with a
# precompiled header are cached only with this sloppiness; the header itself is cached as well,
# so a clean checkout gets the same header back and every file built with it hits.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_SLOPPINESS := pch_defines,time_macros

.PHONY: deps deps-test configure build install test test-release test-asan demo bench fuzz format format-check clean \
  windows test-windows

# What the program needs; `deps-test` adds what the tests need. The benchmarks and the fuzz
# targets install their own tools.
deps:
	@bash scripts/deps.sh program

deps-test:
	@bash scripts/deps.sh program test

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: deps-test configure
	cmake --build $(BUILD) -j $(JOBS)

# The program and its completion scripts under PREFIX (inside DESTDIR when set).
install: deps-test configure
	cmake --build $(BUILD) -j $(JOBS) --target fennowick fennowick_completions
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

test: format-check build
	ctest --test-dir $(BUILD) --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DFENNOWICK_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS) -L 'unit|deploy'
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFENNOWICK_TSAN=ON $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target fennowick_deploy_tests
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:history_size=7:suppressions=$(CURDIR)/tests/tsan.supp \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS) -L deploy

demo: deps
	cmake -S . -B $(DEMO_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	cmake --build $(DEMO_BUILD) -j $(JOBS) --target fennowick
	@bash scripts/demo.sh $(DEMO_BUILD)/src/fennowick

bench:
	@bash scripts/deps.sh program bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DFENNOWICK_BENCH=ON -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	@bash bench/run.sh build-bench

fuzz:
	@bash scripts/deps.sh program fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DFENNOWICK_FUZZ=ON -DFENNOWICK_WITH_APP=OFF -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_TIME) $(FUZZ_MAX_LEN)

# fennowick.exe for 64-bit Windows, cross-built with mingw-w64; the libraries Debian has no
# mingw build of are built once into a cache folder (scripts/windows/deps.sh). A new build of
# them starts the configuration afresh, as it caches their paths.
windows:
	@prefix=$$(bash scripts/windows/deps.sh $(WINDOWS_BUILD) $(JOBS) | tail -1) && \
	{ [ "$$(cat $(WINDOWS_BUILD)/mingw-prefix 2>/dev/null)" = "$$prefix" ] || \
	  rm -f $(WINDOWS_BUILD)/CMakeCache.txt; } && echo "$$prefix" >$(WINDOWS_BUILD)/mingw-prefix && \
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DFENNOWICK_MINGW_PREFIX=$$prefix $(CMAKE_FLAGS) && \
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The Windows build's tests under wine, and the program driven through a workspace; the
# download tests reach a Linux-built HTTPS server running beside wine, which needs the test
# packages to build.
test-windows: windows deps-test configure
	cmake --build $(BUILD) -j $(JOBS) --target fennowick_test_server
	@bash scripts/windows/test.sh $(WINDOWS_BUILD) $(BUILD)/tests/fennowick_test_server

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

# Fails when a file is not formatted as .clang-format says.
format-check: deps-test
	git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD) $(DEMO_BUILD) $(ASAN_BUILD) $(TSAN_BUILD) build-bench $(FUZZ_BUILD) $(WINDOWS_BUILD)
