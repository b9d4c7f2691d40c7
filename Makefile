# make run   - set up, build and run the installer's main job
# make test  - set up, build and run every test headless
# make bench - build and run the benchmarks
# make fuzz  - build the fuzz targets with clang and AddressSanitizer
# make tsan  - build and run the tests under ThreadSanitizer

BUILD   ?= build
JOBS    ?= $(shell nproc)
SRC     := $(CURDIR)
export CCACHE_BASEDIR := $(SRC)

.PHONY: all setup configure build test run bench fuzz tsan clean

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

run: build
	@scripts/run-sample $(BUILD)

bench: setup
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALDEN_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	@scripts/run-bench $(BUILD)-bench

fuzz: setup
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALDEN_FUZZ=ON
	cmake --build $(BUILD)-fuzz -j $(JOBS)

tsan: setup
	cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALDEN_TSAN=ON
	cmake --build $(BUILD)-tsan -j $(JOBS)
	cd $(BUILD)-tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$(SRC)/scripts/tsan-suppressions.txt" $(SRC)/scripts/with-display ctest --output-on-failure -j $(JOBS) -LE gl

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-tsan
