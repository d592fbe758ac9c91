# Thin wrapper over CMake for the README's commands.
BUILD ?= build
JOBS  ?= $(shell nproc)
# ccache (used when CMake finds it) serves one tree's objects to another only
# when it sees their paths relative to the sources.
export CCACHE_BASEDIR ?= $(CURDIR)

.PHONY: deps deps-tests configure configure-run build build-run run check test unit-test bench package package-test

# What building and running needs; deps-tests adds what the tests use.
deps:
	bash scripts/install-deps.sh

deps-tests:
	bash scripts/install-deps.sh --tests

configure: deps-tests
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_TESTS=ON -DTAVRIK_BUILD_BENCH=ON -DTAVRIK_BUILD_APP=ON

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The window and tavrik-encode alone, without the tests and what they need.
configure-run: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_APP=ON

build-run: configure-run
	cmake --build $(BUILD) -j$(JOBS) --target tavrik tavrik-encode

run: build-run
	bash scripts/run-window.sh $(BUILD)/app/tavrik

# The quick loop while changing code: the Release tree's library, picture
# and tavrik-encode tests, without the window's system tests, sanitizers,
# valgrind, fuzzing or package installs.
check: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS) -L 'unit|cli' -LE system

# Everything CI runs: format-check unit-test abi-check web-test python-test sanitize
# memcheck fuzz-smoke package-test, one step at a time, with a table of
# each step's seconds at the end (scripts/test-steps.sh).
test:
	bash scripts/test-steps.sh $(MAKE)

# The shared library's exported ABI against the baseline of its SONAME
# (packaging/abi/), from a tree with debug information; abi-baseline
# rewrites the baseline when a new SONAME is announced. The tree is the
# library alone, built as the baseline was: the sanitizer tree's library,
# though also RelWithDebInfo, exports other instances of the standard
# library's templates (the sanitizers change what gets inlined).
ABI_BUILD ?= build-abi
.PHONY: abi-check abi-baseline abi-build
abi-build: deps-tests
	cmake -S . -B $(ABI_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_APP=OFF
	cmake --build $(ABI_BUILD) -j$(JOBS) --target velmarqrcode
abi-check: abi-build
	bash scripts/abi-check.sh $(ABI_BUILD)
abi-baseline: abi-build
	bash scripts/abi-check.sh $(ABI_BUILD) --update

# Regenerates qrcode/CodePage932Table.h from this system's iconv (the test
# codepage.table_current fails when the two differ).
.PHONY: cp932-table
cp932-table: configure
	cmake --build $(BUILD) --target generate_cp932_table
	$(BUILD)/tests/generate_cp932_table > qrcode/CodePage932Table.h.new
	mv qrcode/CodePage932Table.h.new qrcode/CodePage932Table.h

# The library as WebAssembly, its npm package and the web page (web/), from
# emscripten in a tree of their own. The web tests (the package from its
# tarball in Node, the page in headless Chromium) compare with the native
# build's tavrik-encode.
WASM_BUILD ?= build-wasm
.PHONY: wasm web-test
wasm: deps-tests
	emcmake cmake -S . -B $(WASM_BUILD) -DCMAKE_BUILD_TYPE=Release -DTAVRIK_NATIVE_BUILD=$(abspath $(BUILD))
	cmake --build $(WASM_BUILD) -j$(JOBS)

web-test: build wasm
	ctest --test-dir $(WASM_BUILD) --output-on-failure -j$(JOBS)

# The Python package (python/): a wheel built by its setup.py with the
# project's CMake in a tree of its own, installed into a fresh virtual
# environment outside the tree and tested there against the Release tree's
# tavrik-encode (python/tests/run.sh).
PYTHON_BUILD ?= build-python
.PHONY: python-test
python-test: build
	CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) bash python/tests/run.sh $(BUILD) $(PYTHON_BUILD)

.PHONY: format format-check
format:
	bash scripts/check-format.sh --fix
format-check: deps-tests
	bash scripts/check-format.sh

unit-test: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

# Benchmarks side by side with libqrencode and qrcodegen, in a Release build
# of their own; each program ends with its ratio table. Then whole
# tavrik-encode processes against qrencode and segno (bench/process_bench.py),
# the Python package against segno and qrcode in one Python process, its
# wheel installed into a venv of the bench tree (bench/python_bench.py),
# and the WebAssembly encoder in Node against the npm encoders
# (web/bench/bench.mjs), and the bytes a browser fetches for each beside
# theirs (web/bench/size.mjs), and what the modules are made of, without
# GS1 and with it (web/bench/parts.mjs).
BENCH_BUILD ?= build-bench
BENCH_ARGS ?=
WEB_BENCH_ARGS ?=
PROCESS_BENCH_ARGS ?=
PYTHON_BENCH_ARGS ?=
PYTHON_BENCH_VENV = $(BENCH_BUILD)/python-venv
bench: deps-tests wasm
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTAVRIK_BUILD_BENCH=ON -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_APP=ON
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target encode_bench segment_bench family_bench encode_once tavrik-encode keystroke_bench file_costs
	$(BENCH_BUILD)/bench/encode_bench $(BENCH_ARGS)
	$(BENCH_BUILD)/bench/segment_bench $(BENCH_ARGS)
	$(BENCH_BUILD)/bench/family_bench micro $(BENCH_ARGS)
	$(BENCH_BUILD)/bench/family_bench rmqr $(BENCH_ARGS)
	$(BENCH_BUILD)/bench/keystroke_bench $(BENCH_ARGS)
	/usr/bin/python3 bench/process_bench.py --encode $(BENCH_BUILD)/cli/tavrik-encode --file-costs $(BENCH_BUILD)/bench/file_costs $(PROCESS_BENCH_ARGS)
	rm -rf $(PYTHON_BENCH_VENV) $(BENCH_BUILD)/python-wheel
	/usr/bin/python3 -m venv --system-site-packages $(PYTHON_BENCH_VENV)
	VELMARQRCODE_BUILD_TREE=$(abspath $(BENCH_BUILD))/python CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) \
	  $(PYTHON_BENCH_VENV)/bin/pip wheel --quiet --no-build-isolation --no-deps -w $(BENCH_BUILD)/python-wheel ./python
	$(PYTHON_BENCH_VENV)/bin/pip install --quiet --no-deps $(BENCH_BUILD)/python-wheel/velmarqrcode-*.whl
	$(PYTHON_BENCH_VENV)/bin/python bench/python_bench.py $(PYTHON_BENCH_ARGS)
	node web/bench/bench.mjs $(WASM_BUILD)/web/package $(WEB_BENCH_ARGS)
	node web/bench/size.mjs $(WASM_BUILD)/web/package
	node web/bench/parts.mjs $(WASM_BUILD)/web/package
	node web/bench/parts.mjs $(WASM_BUILD)/web/package velmarqrcode-gs1.wasm

# Robustness: every test (library, window and its system tests) under
# AddressSanitizer + UBSan in a build of their own, the encoder's tests
# under valgrind (in JOBS shards side by side), and the libFuzzer targets
# (clang 14) side by side for a bounded time each.
.PHONY: sanitize asan-configure asan-build memcheck fuzz fuzz-smoke
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SMOKE_SECONDS ?= 60
FUZZ_SECONDS ?= 900
asan-configure: deps-tests
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIK_SANITIZE=ON -DTAVRIK_BUILD_APP=ON
asan-build: asan-configure
	cmake --build $(ASAN_BUILD) -j$(JOBS)
sanitize: asan-build
	ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

memcheck: build
	JOBS=$(JOBS) bash scripts/memcheck.sh $(BUILD)/tests/encoder_tests

fuzz-smoke: deps-tests
	bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SMOKE_SECONDS)

fuzz: deps-tests
	bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) keep

# Debian packages (tavrik, libvelmarqrcode3, libvelmarqrcode-dev) from a
# Release tree of their own, installed under /usr and linking libpng and
# zlib as the archive ships them. Its objects are the Release tree's (the
# same flags; see picture/CMakeLists.txt), so with ccache only its links
# are new after make build.
PACKAGE_BUILD ?= build-package
package: deps-tests
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_STATIC_PNG=OFF -DTAVRIK_BUILD_APP=ON
	cmake --build $(PACKAGE_BUILD) -j$(JOBS)
	rm -f $(PACKAGE_BUILD)/*.deb
	cd $(PACKAGE_BUILD) && cpack
	@ls $(PACKAGE_BUILD)/*.deb

# The packages checked (lintian, desktop-file-validate), installed, used
# from outside the tree and purged; the decoders come from the test build.
package-test: package build
	bash tests/package/package_test.sh $(PACKAGE_BUILD) $(BUILD)
