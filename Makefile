# Front for the build: `make run` shows the menu, `make test` runs every test and a short fuzz,
# `make bench` measures the picture loader beside SDL2_image, `make web && make serve` shows the
# menu in a web page on http://localhost:8000/ (`make web DISK=folder` for another disk).
BUILD ?= build
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc)
DISK ?=

.PHONY: all deps build test format-check run bench fuzz fuzz-build clean web serve web-test

all: build

deps:
	@scripts/install-deps.sh node

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build format-check
	$(MAKE) fuzz
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) web-test

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

run: build
	scripts/run-demo.sh $(BUILD)

# Google Benchmark side by side with SDL2_image, then instructions per decode by callgrind.
bench:
	@scripts/install-deps.sh libbenchmark-dev libsdl2-image-dev valgrind
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMENU_BENCH=ON >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target loader-bench decode-count
	$(BENCH_BUILD)/bench/loader-bench --benchmark_repetitions=5
	bench/callgrind.sh $(BENCH_BUILD)

fuzz-build:
	@scripts/install-deps.sh fuzzer
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMENU_FUZZ=ON \
		-DCMAKE_CXX_COMPILER=clang++ \
		"-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -DFUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION -fno-sanitize-coverage=trace-cmp -fsanitize-coverage-ignorelist=$(CURDIR)/fuzz/not-explored.txt" \
		>/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target picture-fuzz selection-fuzz menu-file-fuzz \
		background-fuzz check-fuzz

# A short fuzz of each target; FUZZ_SECONDS=3600 for a long one.
fuzz: fuzz-build
	scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The page around the demo disk or around DISK; the build makes the demo disk, the poster's
# menu-picture and the DOS programs the menu editor (build/web/editor) puts on its disks.
web: build
	@scripts/install-deps.sh web wasm
	MENU_PICTURE=$(BUILD)/tools/menu-picture scripts/build-web.sh $(if $(DISK),"$(DISK)",demo) $(BUILD)/web
	scripts/build-editor.sh $(BUILD) $(BUILD)/web
	@echo "make serve serves it on http://localhost:8000/"

serve:
	@scripts/install-deps.sh node
	node web/serve.js $(BUILD)/web 8000

# The server's and the page build's tests, and the page's tests in Debian's Chromium and Firefox
# ESR, on the demo disk; screenshots in $(BUILD)/web-test.
web-test:
	$(MAKE) web DISK=
	@scripts/install-deps.sh web-test
	WEB_DIR=$(BUILD)/web WEB_TEST_OUT=$(BUILD)/web-test BUILD_DIR=$(BUILD) \
		node --test tests/web/serve.test.js tests/web/build.test.js tests/web/page.test.js \
		tests/web/editor.test.js

clean:
	rm -rf $(BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
