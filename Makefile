# make demo   set everything up and run the demo: the module's frame and a GenICam node map
#             over memory registers
# make test   set everything up, build, and run the C++ and Python test suites
# make bench  build, then run every benchmark in bench/ (ratios against peers)
# make build  build and install the wheel into .venv
# make deps   Debian packages and the Python environment only
# make clean  remove the build trees

SHELL       := /bin/bash
.SHELLFLAGS := -o pipefail -ec
QUIET_PIP   := { grep -v -i -E "^WARNING: Location|^$$" || true; }

VENV    := .venv
PYTHON  := $(VENV)/bin/python
PIP     := $(VENV)/bin/pip
BUILD   := build/wheel
STAMP   := $(VENV)/.requirements-stamp

.PHONY: all deps build demo test test-cpp test-python bench clean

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
	@echo "build: SDK and PyOstrel wheel (incremental; a clean build takes a few minutes)"
	@$(PIP) install -q --no-build-isolation --no-deps \
	    -C build-dir=$(BUILD) \
	    -C cmake.define.OSTREL_BUILD_TESTS=ON \
	    . 2>&1 | $(QUIET_PIP)
	@$(PYTHON) -c "import PyOstrel" || { echo "build: PyOstrel does not import" >&2; exit 1; }

demo: build
	@$(PYTHON) examples/demo.py

test: build test-cpp test-python

test-cpp:
	@# The summary, the skipped tests and the output of failures; no line per passing test.
	@cd $(BUILD) && ctest --output-on-failure -j2 --timeout 300 | \
	    grep -v -E '^ +Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*(Passed|\*\*\*Skipped) |^Test project |^$$'

test-python:
	@cd tests/python && ../../$(PYTHON) -m pytest -q -p no:cacheprovider

bench: build
	@for b in bench/*.py; do [ -e "$$b" ] || continue; echo "== $$b"; $(PYTHON) "$$b"; done

clean:
	rm -rf build
