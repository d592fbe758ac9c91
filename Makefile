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
test: unit-test

unit-test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# Benchmarks side by side with libqrencode and qrcodegen, in a Release build
# of their own; each program ends with its ratio table.
BENCH_BUILD ?= build-bench
BENCH_ARGS ?=
bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_BENCH=ON -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_APP=$(if $(wildcard app/CMakeLists.txt),ON,OFF)
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target encode_bench encode_once $(if $(wildcard app/CMakeLists.txt),keystroke_bench)
	$(BENCH_BUILD)/bench/encode_bench $(BENCH_ARGS)
	$(if $(wildcard app/CMakeLists.txt),$(BENCH_BUILD)/bench/keystroke_bench $(BENCH_ARGS))
