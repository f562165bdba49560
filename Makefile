# Front for the build: `make run` shows the menu, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build test format-check run clean

all: build

deps:
	@scripts/install-deps.sh node

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build format-check
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

format-check:
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

run: build
	scripts/run-demo.sh $(BUILD)

clean:
	rm -rf $(BUILD)
