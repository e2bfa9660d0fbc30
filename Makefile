# Two commands do everything on a fresh Debian 12 machine:
#   make run [ARGS="..."]   install dependencies, build, run zeran (default: generate)
#   make test               install dependencies, build, run every test suite
# Faster loops for developers:
#   make unit               build and run the unit tests only (seconds)
#   make bench              build and run the benchmarks
#   make test-arm64         cross-build the engine for ARM64, run its tests under qemu

BUILD_DIR ?= build
ARM64_BUILD_DIR ?= build-arm64
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
ARGS ?= generate
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test test-arm64 unit bench format clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/zeran $(ARGS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The engine and its tests built with Debian's ARM64 cross compiler and run
# under qemu-user, so that the NEON code is checked on every run: the unit
# tests, and of the full-size derivations (a minute or more each under
# emulation) only the first known answer of the Argon2id step.
test-arm64: deps
	@cmake -S . -B $(ARM64_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	  -DZERAN_ENGINE_ONLY=ON -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
	  -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ARM64_BUILD_DIR) -j $(JOBS)
	@cd $(ARM64_BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -L unit
	@cd $(ARM64_BUILD_DIR) && ZERAN_ARGON2_KNOWN_ANSWERS=1 \
	  ctest --output-on-failure -R '^Argon2idFull\.KnownAnswers'

unit: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -L unit

bench: build
	@for b in $(BUILD_DIR)/bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && "$$b"; done

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format-14 -i

clean:
	@rm -rf $(BUILD_DIR) $(ARM64_BUILD_DIR)
