# make run  — install what is missing, build, start the program in data/
# make test — install what is missing, build, run every test (also the sanitizer build)
BUILD ?= build
ASAN  ?= build-asan
JOBS  ?= $(shell nproc)

.PHONY: run test deps configure build build-program build-asan bench clean pictures

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program and the command line alone: a first start does not wait for the tests.
build-program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target mensolde mensolde-cli

build-asan: deps
	@cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMENSOLDE_CORE_ONLY=ON -DMENSOLDE_SANITIZE=ON -DMENSOLDE_BENCH=OFF >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

run: build-program
	@bash scripts/run.sh $(BUILD)

test: build build-asan
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

# Redraws the pictures of data/ from tools/mensolde-pictures.cpp.
pictures: build
	@$(BUILD)/tools/mensolde-pictures data

clean:
	rm -rf $(BUILD) $(ASAN)
