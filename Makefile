# Two commands do everything on a fresh Debian 12 machine:
#   make run [ARGS="..."]   install dependencies, build, run zeran (default: generate)
#   make test               install dependencies, build, run every test suite
# Faster loops for developers:
#   make unit               build and run the unit tests only (seconds)
#   make bench              build and run the benchmarks
#   make package            build the Debian package zeran_<version>_<arch>.deb in build/
#   make arm64              build a static zeran for 64-bit ARM Linux in build/arm64/
#                           (and zeran_<version>_arm64.deb)
#   make test-arm64         build it and run the engine tests and the binary under qemu-user

BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
ARGS ?= generate
CMAKE_FLAGS ?=
# Package lists of scripts/deps to install; empty means all of them. Running
# the program needs only what it builds with, not the test and cross tools.
DEPS_LISTS ?=
run: DEPS_LISTS = base web

.PHONY: all deps configure build run test unit bench package arm64 test-arm64 format clean

all: build

deps:
	@ZERAN_DEPS="$(DEPS_LISTS)" scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/zeran $(ARGS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

unit: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -L unit

bench: build
	@for b in $(BUILD_DIR)/bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && "$$b"; done

package: build
	@cd $(BUILD_DIR) && cpack -G DEB >/dev/null && ls -l $(CURDIR)/$(BUILD_DIR)/zeran_*.deb

arm64: build
	@cmake -D SOURCE_DIR=$(CURDIR) -D BINARY_DIR=$(CURDIR)/$(BUILD_DIR)/arm64 \
	  -D HOST_BINARY=$(CURDIR)/$(BUILD_DIR)/zeran -P cmake/build_arm64.cmake
	@cd $(BUILD_DIR)/arm64 && cpack -G DEB >/dev/null
	@ls -l $(CURDIR)/$(BUILD_DIR)/arm64/zeran $(CURDIR)/$(BUILD_DIR)/arm64/zeran_*_arm64.deb

test-arm64: arm64
	@cd $(BUILD_DIR)/arm64 && ctest --output-on-failure -j $(JOBS)

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format-14 -i

clean:
	@rm -rf $(BUILD_DIR)
