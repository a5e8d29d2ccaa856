# make demo   set everything up and run the demo: 300 frames from a simulated camera, checked
#             against its test pattern, then Bayer frames demosaiced, saved as pictures and
#             recorded as a short H.264 video into build/demo
# make test   set everything up, build, and run the C++ and Python test suites
# make bench  build, then run every benchmark in bench/ (ratios against peers; the soak run
#             is started by hand: .venv/bin/python bench/soak.py --minutes N)
# make build  build and install the wheel into .venv
# make asan   the SDK, the module and both test suites under AddressSanitizer and
#             UndefinedBehaviorSanitizer (own build tree build/asan; not part of make test)
# make sweep  build, then call the module's camera, image and event functions with random bad
#             arguments in child interpreters, looking for crashes and hangs (not part of make test)
# make deps   Debian packages and the Python environment only
# make clean  remove the build trees

SHELL       := /bin/bash
.SHELLFLAGS := -o pipefail -ec
QUIET_PIP   := { grep -v -i -E "^WARNING: Location|^$$" || true; }

# GigE Vision is searched only on loopback in everything make runs (demo, tests, benchmarks,
# sweep): on these machines no packet may leave for any address but 127.0.0.1, discovery
# broadcasts and camera streams included. Real cameras: see the README.
export OSTREL_GEV_INTERFACES := lo

VENV    := .venv
PYTHON  := $(VENV)/bin/python
PIP     := $(VENV)/bin/pip
BUILD   := build/wheel
STAMP   := $(VENV)/.requirements-stamp

.PHONY: all deps build demo test test-cpp test-python bench asan sweep clean

all: build

deps: $(STAMP)
	@scripts/install-deps

$(STAMP): requirements-dev.txt pyproject.toml
	@scripts/install-deps
	@test -x $(PYTHON) || python3 -m venv $(VENV)
	@$(PIP) install -q -U pip 2>&1 | $(QUIET_PIP)
	@$(PIP) install -q -r requirements-dev.txt 2>&1 | $(QUIET_PIP)
	@touch $@

# The wheel is built without isolation into a fixed build tree, so a rebuild only
# recompiles what changed (ccache covers the rest), then installed into .venv.
build: deps
	@echo "build: SDK and PyOstrel wheel (incremental; a clean build takes about 6 minutes on 2 cores)"
	@$(PIP) install -q --no-build-isolation --no-deps \
	    -C build-dir=$(BUILD) \
	    -C cmake.define.OSTREL_BUILD_TESTS=ON \
	    . 2>&1 | $(QUIET_PIP)
	@$(PYTHON) -c "import PyOstrel" || { echo "build: PyOstrel does not import" >&2; exit 1; }

demo: build
	@$(PYTHON) examples/demo.py build/demo

test: build test-cpp test-python

test-cpp:
	@# The summary, the skipped tests and the output of failures; no line per passing test.
	@cd $(BUILD) && ctest --output-on-failure -j2 --timeout 300 | \
	    grep -v -E '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*(Passed|\*\*\*Skipped) |^Test project |^$$'

test-python:
	@cd tests/python && ../../$(PYTHON) -m pytest -q -p no:cacheprovider

# pypylon is a benchmark peer only (its camera emulator): installed here, never by the
# product or its tests.
bench: build
	@$(PIP) install -q pypylon 2>&1 | $(QUIET_PIP)
	@for b in bench/*.py; do [ -e "$$b" ] || continue; [ "$$b" = bench/soak.py ] && continue; \
	    echo "== $$b"; $(PYTHON) "$$b"; done

# The sanitizer build is configured straight with CMake into build/asan and never installed
# into .venv: the tests import the module from build/asan/stage. Python itself is not built
# with the sanitizers, so their runtimes are preloaded; Python's own allocations go through
# malloc so that the address checks see them, and leak reports (which Python's interpreter
# state would flood) are left to the C++ tests. Sanitized stack frames are several times
# larger than plain ones, so the C++ tests that parse descriptions at the engine's nesting
# limits get a larger stack.
ASAN_BUILD   := build/asan
ASAN_RUNTIME  = $$($(CXX) -print-file-name=libasan.so) $$($(CXX) -print-file-name=libubsan.so)
ASAN_ALLOC   := allocator_may_return_null=1
ASAN_REPORT  := print_stacktrace=1:halt_on_error=1

asan: deps
	@echo "asan: SDK, module and tests with AddressSanitizer and UndefinedBehaviorSanitizer"
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DOSTREL_SANITIZE=ON -DOSTREL_BUILD_TESTS=ON -DOSTREL_BUILD_PYTHON=ON \
	    -DPython_EXECUTABLE=$(abspath $(PYTHON)) > /dev/null
	@ninja -C $(ASAN_BUILD) -j2
	@cmake --install $(ASAN_BUILD) --prefix $(ASAN_BUILD)/stage > /dev/null
	@cd $(ASAN_BUILD) && ulimit -s 65536 && ASAN_OPTIONS=detect_leaks=1:$(ASAN_ALLOC) UBSAN_OPTIONS=$(ASAN_REPORT) \
	    ctest --output-on-failure -j2 --timeout 900
	@cd tests/python && LD_PRELOAD="$(ASAN_RUNTIME)" PYTHONMALLOC=malloc \
	    ASAN_OPTIONS=detect_leaks=0:$(ASAN_ALLOC) UBSAN_OPTIONS=$(ASAN_REPORT) \
	    PYTHONPATH=$(abspath $(ASAN_BUILD)/stage) ../../$(PYTHON) -m pytest -q -p no:cacheprovider

sweep: build
	@OSTREL_SIM_CAMERAS=2 $(PYTHON) scripts/bad_argument_sweep.py

clean:
	rm -rf build
