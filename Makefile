# Thin wrapper over CMake for the README's commands.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: deps deps-tests configure configure-run build build-run run test unit-test bench package package-test

# What building and running needs; deps-tests adds what the tests use.
deps:
	bash scripts/install-deps.sh

deps-tests:
	bash scripts/install-deps.sh --tests

configure: deps-tests
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_TESTS=ON -DTAVRIK_BUILD_BENCH=ON -DTAVRIK_BUILD_APP=$(if $(wildcard app/CMakeLists.txt),ON,OFF)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The window and tavrik-encode alone, without the tests and what they need.
configure-run: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_APP=ON

build-run: configure-run
	cmake --build $(BUILD) -j$(JOBS) --target tavrik tavrik-encode

run: build-run
	bash scripts/run-window.sh $(BUILD)/app/tavrik

# Everything CI runs.
test: format-check unit-test sanitize memcheck fuzz-smoke package-test

.PHONY: format format-check
format:
	bash scripts/check-format.sh --fix
format-check: deps-tests
	bash scripts/check-format.sh

unit-test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# Benchmarks side by side with libqrencode and qrcodegen, in a Release build
# of their own; each program ends with its ratio table. Then whole
# tavrik-encode processes against qrencode and segno (bench/process_bench.py).
BENCH_BUILD ?= build-bench
BENCH_ARGS ?=
PROCESS_BENCH_ARGS ?=
bench: deps-tests
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_BENCH=ON -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_APP=$(if $(wildcard app/CMakeLists.txt),ON,OFF)
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target encode_bench segment_bench encode_once tavrik-encode $(if $(wildcard app/CMakeLists.txt),keystroke_bench)
	$(BENCH_BUILD)/bench/encode_bench $(BENCH_ARGS)
	$(BENCH_BUILD)/bench/segment_bench $(BENCH_ARGS)
	$(if $(wildcard app/CMakeLists.txt),$(BENCH_BUILD)/bench/keystroke_bench $(BENCH_ARGS))
	/usr/bin/python3 bench/process_bench.py --encode $(BENCH_BUILD)/cli/tavrik-encode $(PROCESS_BENCH_ARGS)

# Robustness: every test (library, window and its system tests) under
# AddressSanitizer + UBSan in a build of their own, the encoder's tests
# under valgrind, and the libFuzzer targets (clang 14) for a bounded time
# each.
.PHONY: sanitize memcheck fuzz fuzz-smoke
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SMOKE_SECONDS ?= 60
FUZZ_SECONDS ?= 900
sanitize: deps-tests
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIK_SANITIZE=ON -DTAVRIK_BUILD_APP=$(if $(wildcard app/CMakeLists.txt),ON,OFF)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

memcheck: build
	bash scripts/memcheck.sh $(BUILD)/tests/encoder_tests

fuzz-smoke: deps-tests
	bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

fuzz: deps-tests
	bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) keep

# Debian packages (tavrik, libvelmarqrcode1, libvelmarqrcode-dev) from a
# Release build of their own installed under /usr.
PACKAGE_BUILD ?= build-package
package: deps-tests
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_STATIC_PNG=OFF -DTAVRIK_BUILD_APP=$(if $(wildcard app/CMakeLists.txt),ON,OFF)
	cmake --build $(PACKAGE_BUILD) -j$(JOBS)
	rm -f $(PACKAGE_BUILD)/*.deb
	cd $(PACKAGE_BUILD) && cpack
	@ls $(PACKAGE_BUILD)/*.deb

# The packages checked (lintian, desktop-file-validate), installed, used
# from outside the tree and purged; the decoders come from the test build.
package-test: package build
	bash tests/package/package_test.sh $(PACKAGE_BUILD) $(BUILD)
