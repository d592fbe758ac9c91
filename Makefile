# Thin wrapper over CMake for the README's commands.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: deps configure build run test unit-test bench

deps:
	bash scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_APP=$(if $(wildcard app/CMakeLists.txt),ON,OFF)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: build
	bash scripts/run-window.sh $(BUILD)/app/tavrik

# Everything CI runs.
test: unit-test sanitize memcheck fuzz-smoke

unit-test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# Benchmarks side by side with libqrencode and qrcodegen, in a Release build
# of their own; each program ends with its ratio table. Then whole
# tavrik-encode processes against qrencode and segno (bench/process_bench.py).
BENCH_BUILD ?= build-bench
BENCH_ARGS ?=
PROCESS_BENCH_ARGS ?=
bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_BENCH=ON -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_APP=$(if $(wildcard app/CMakeLists.txt),ON,OFF)
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target encode_bench encode_once tavrik-encode $(if $(wildcard app/CMakeLists.txt),keystroke_bench)
	$(BENCH_BUILD)/bench/encode_bench $(BENCH_ARGS)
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
sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIK_SANITIZE=ON -DTAVRIK_BUILD_APP=$(if $(wildcard app/CMakeLists.txt),ON,OFF)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

memcheck: build
	bash scripts/memcheck.sh $(BUILD)/tests/encoder_tests

fuzz-smoke: deps
	bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

fuzz: deps
	bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) keep
