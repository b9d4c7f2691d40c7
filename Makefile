# make run   - set up, build and run the installer's main job
# make screenshots - set up, build and take the README's pictures
# make test  - set up, build and run every test headless
# make bench - build and run the benchmarks
# make fuzz  - build the fuzz targets with clang and AddressSanitizer
# make fuzz-run - build them and run each for FUZZ_SECONDS (default 60);
#              what they find is kept in fuzz/regressions/<target>/
# make tsan  - build and run the tests under ThreadSanitizer
# make asan  - build and run every test under AddressSanitizer and
#              UndefinedBehaviorSanitizer

BUILD   ?= build
JOBS    ?= $(shell nproc)
SRC     := $(CURDIR)
export CCACHE_BASEDIR := $(SRC)

.PHONY: all setup configure build test run screenshots bench fuzz fuzz-run tsan asan clean

FUZZ_SECONDS ?= 60
# fuzzers at a time; each takes one core
FUZZ_JOBS    ?= $(shell echo $$(( $$(nproc) / 2 > 0 ? $$(nproc) / 2 : 1 )))

all: build

setup:
	@scripts/setup

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

configure: setup $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && $(SRC)/scripts/with-display ctest --output-on-failure -j $(JOBS) --timeout 600

# only what the run needs: the program and the headless driver (the sample
# tools are scripts); make test builds the rest
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target halden-installer install_driver
	@scripts/run-sample $(BUILD)

screenshots: build
	@scripts/screenshots $(BUILD)

bench: setup
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALDEN_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@scripts/run-bench $(BUILD)-bench

fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALDEN_FUZZ=ON
	cmake --build $(BUILD)-fuzz -j $(JOBS)

fuzz-run: fuzz
	fuzz/run $(BUILD)-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

tsan: setup
	cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALDEN_TSAN=ON
	cmake --build $(BUILD)-tsan -j $(JOBS)
	cd $(BUILD)-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$(SRC)/scripts/tsan-suppressions.txt" $(SRC)/scripts/with-display ctest --output-on-failure -j $(JOBS) -LE gl

# Leaks are reported too; the suppressions name only outside libraries.
asan: setup
	cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALDEN_ASAN=ON
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
	  LSAN_OPTIONS=suppressions=$(SRC)/tests/asan/lsan-suppressions.txt:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  $(SRC)/scripts/with-display ctest --output-on-failure -j $(JOBS) --timeout 1200

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-tsan $(BUILD)-asan
