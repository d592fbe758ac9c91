# Thin wrapper over CMake for the README's commands.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: deps configure build run test unit-test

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
