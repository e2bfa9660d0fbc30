# Two commands do everything on a fresh Debian 12 machine:
#   make run [ARGS="..."]   install dependencies, build the program alone and run it
#                           (default: generate)
#   make test               install dependencies, build everything, lint, run every
#                           test suite
# Faster loops for developers:
#   make unit               build and run the unit tests only (seconds)
#   make lint               module edges, clang-format and clang-tidy
#   make bench              build and run the benchmarks
#   make sanitize           unit and black-box suites under AddressSanitizer,
#                           LeakSanitizer and UndefinedBehaviorSanitizer
#   make tsan               the threaded suites and the web unit tests (worker
#                           pool, derivation gate, server) under ThreadSanitizer
#   make fuzz               every fuzz harness for FUZZ_SECONDS (default 300)
#   make package            build the Debian package zeran_<version>_<arch>.deb in build/
#   make android            build the static musl zeran for Android phones and any
#                           64-bit ARM Linux in build/android/, and the Termux
#                           package zeran_<version>_aarch64.deb
#   make arm64              the same binary, and the Debian package zeran_<version>_arm64.deb
#   make test-android       build it and, under qemu-user, audit its system calls
#                           against Android's app sandbox and run the engine tests
#   make test-android-arm   the same for the static 32-bit ARM (armv7, hard float)
#                           build, with few full derivations
#   make release            every release file in build/release/: the static
#                           binaries (aarch64, armv7, x86-64), the Debian packages
#                           (arm64, armhf, amd64), the Termux packages (aarch64,
#                           arm) and SHA256SUMS; the same commit gives the same bytes
#   make test-release       each release file checked and run: --version from every
#                           package unpacked (foreign ones under qemu-user)
#   make check-reproducible the aarch64 binary and its Termux package built in two
#                           fresh clones in two folders: their hashes must agree
#                           (REPRODUCE_AGAINST=build/release: one clone against the
#                           release made here)

BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
ARGS ?= generate
CMAKE_FLAGS ?=
# Package lists of scripts/deps to install; empty means all of them but the
# Android build's (scripts/install-deps). Running the program needs only what
# it builds with, not the test and cross tools, nor the browser tests' npm
# packages.
DEPS_LISTS ?=
run: DEPS_LISTS = base web
# The unit tests build with the tests' libraries alone: no lint tools,
# browser, fuzzing compiler or packaging tools.
unit: DEPS_LISTS = base web unit
# The tests and benchmarks, and the libraries they need, are left out of the
# build that only runs the program.
TESTING ?= ON
run: TESTING = OFF
BUILD_TARGETS ?=
run: BUILD_TARGETS = --target zeran
android arm64 test-android test-arm64 test-android-arm: DEPS_LISTS = base web unit test cross android
# Building the release needs the cross libraries and the compiler, none of the
# tests' packages; checking it needs qemu-user as well.
release check-reproducible: DEPS_LISTS = base web cross
test-release: DEPS_LISTS = android
# The Debian package of the host build needs no test package either.
package: DEPS_LISTS = base web package
package: TESTING = OFF
package: BUILD_TARGETS = --target zeran zeran_manpage
ANDROID_DIR = $(BUILD_DIR)/android
ANDROID_ARM_DIR = $(BUILD_DIR)/android-arm
MUSL_X86_64_DIR = $(BUILD_DIR)/musl-x86_64
RELEASE_DIR = $(BUILD_DIR)/release
MUSL_BUILD = toolchain/musl/build_musl.cmake
# Every time stamp of the packages is the commit's.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
export SOURCE_DATE_EPOCH
# The engine and Argon2id suites join the product in `make test-android`.
ANDROID_TEST_TARGETS = zeran;zeran_packages;zeran_no_ifaddrs;glibc_compat_test;engine_tests;engine_slow_tests;argon2_test;argon2_full_test;argon2_wipe_test
# 32-bit ARM: the same, the SIGSYS answer's and the 32-bit converters' unit
# tests, and the kernel choice with and without NEON.
ANDROID_ARM_TEST_TARGETS = $(ANDROID_TEST_TARGETS);time64_fallback_test;kernel_choice_test

FUZZ_SECONDS ?= 300
# The full derivation suites take long under the sanitizers; include them with
# `make sanitize SANITIZE_EXCLUDE=browser`. The validate failure case caps the
# address space, which AddressSanitizer's shadow memory cannot live with.
SANITIZE_EXCLUDE ?= browser|slow|package
# Sanitizer reports end the run with a failure; leaks are reported at exit.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp
# The threaded suites `make tsan` runs, and the programs they start; and the
# label of the unit tests that run the worker pool, the derivation gate and
# the server inside the test process, where every access is seen.
TSAN_TESTS = web_robustness|web_hygiene|e2e_terminal_DisplayTests|e2e_faults_DisplayFaultTests
TSAN_TARGETS = zeran zeran_fast_clock zeran_web_limits web_unit_tests web_server_unit_tests
TSAN_LABEL = web_unit
FUZZ_TARGETS = fuzz_options fuzz_web_request fuzz_wordlist fuzz_strip_ansi fuzz_access_token \
	fuzz_verify_line

.PHONY: all deps configure build run test unit lint bench package android arm64 test-android test-arm64 \
	test-android-arm release test-release check-reproducible format clean sanitize tsan fuzz

all: build

deps:
	@ZERAN_DEPS="$(DEPS_LISTS)" scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DBUILD_TESTING=$(TESTING) \
		$(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) $(BUILD_TARGETS)

run: build
	@$(BUILD_DIR)/zeran $(ARGS)

test: build
	@$(MAKE) --no-print-directory lint
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=5

# Includes across forbidden module edges, format deviations and the
# .clang-tidy checks over the program's sources (the compile commands of the
# configured build tree), one clang-tidy a processor. CI (CI=true) checks
# every file; elsewhere only the files changed against main are formatted
# and tidied, and the sources that include a changed header
# (scripts/lint-files).
lint: configure
	@scripts/check-includes
	@scripts/lint-files format | xargs -r clang-format-14 --dry-run --Werror
	@files=$$(scripts/lint-files tidy | sed 's|^|^$(CURDIR)/|; s|$$|$$|'); \
	if [ -z "$$files" ]; then echo "lint: no program source changed against main"; exit 0; fi; \
	run-clang-tidy-19 -p $(BUILD_DIR) -j $(JOBS) -quiet \
		-extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-error \
		$$files >$(BUILD_DIR)/clang-tidy.log 2>&1 || \
		{ grep -E ': (error|warning):' -A3 $(BUILD_DIR)/clang-tidy.log; exit 1; }

unit: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -L unit

bench: build
	@for b in $(BUILD_DIR)/bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && "$$b"; done

package: build
	@cd $(BUILD_DIR) && cpack -G DEB >/dev/null && ls -l $(CURDIR)/$(BUILD_DIR)/zeran_*.deb

android: deps
	@JOBS=$(JOBS) cmake -D SOURCE_DIR=$(CURDIR) -D BINARY_DIR=$(CURDIR)/$(ANDROID_DIR) \
	  -D "TARGETS=zeran;zeran_termux_deb" -P $(MUSL_BUILD)
	@ls -l $(CURDIR)/$(ANDROID_DIR)/zeran $(CURDIR)/$(ANDROID_DIR)/zeran_*_aarch64.deb

arm64: deps
	@JOBS=$(JOBS) cmake -D SOURCE_DIR=$(CURDIR) -D BINARY_DIR=$(CURDIR)/$(ANDROID_DIR) -P $(MUSL_BUILD)
	@ls -l $(CURDIR)/$(ANDROID_DIR)/zeran_*_arm64.deb

test-android: deps
	@JOBS=$(JOBS) cmake -D SOURCE_DIR=$(CURDIR) -D BINARY_DIR=$(CURDIR)/$(ANDROID_DIR) \
	  -D "TARGETS=$(ANDROID_TEST_TARGETS)" -P $(MUSL_BUILD)
	@cd $(ANDROID_DIR) && ctest --output-on-failure -j $(JOBS)

test-android-arm: deps
	@JOBS=$(JOBS) cmake -D SOURCE_DIR=$(CURDIR) -D BINARY_DIR=$(CURDIR)/$(ANDROID_ARM_DIR) -D ARCH=armv7 \
	  -D "TARGETS=$(ANDROID_ARM_TEST_TARGETS)" -P $(MUSL_BUILD)
	@cd $(ANDROID_ARM_DIR) && ctest --output-on-failure -j $(JOBS)

# The three static trees build their binaries and packages (without the tests,
# which change none of their bytes); the files are gathered and summed.
release: deps
	@for tree in aarch64:$(ANDROID_DIR) armv7:$(ANDROID_ARM_DIR) x86_64:$(MUSL_X86_64_DIR); do \
	  JOBS=$(JOBS) cmake -D SOURCE_DIR=$(CURDIR) -D BINARY_DIR=$(CURDIR)/$${tree#*:} \
	    -D ARCH=$${tree%%:*} -D TESTING=OFF -P $(MUSL_BUILD) || exit 1; \
	done
	@scripts/gather-release $(RELEASE_DIR) $(ANDROID_DIR) $(ANDROID_ARM_DIR) $(MUSL_X86_64_DIR)

test-release: deps
	@python3 tests/release/release_test.py $(RELEASE_DIR)

# REPRODUCE_AGAINST=build/release compares one fresh build with the release
# made here instead of building twice.
check-reproducible: deps
	@JOBS=$(JOBS) scripts/check-reproducible $(if $(REPRODUCE_AGAINST),--against $(REPRODUCE_AGAINST))

# One ARM64 binary serves phones and boards alike.
test-arm64: test-android

format:
	@git ls-files '*.cpp' '*.hpp' | xargs clang-format-14 -i

# The sanitizer builds check behaviour at run time; warnings are held to
# -Werror by the main build (ZERAN_WERROR), not here (sanitizer
# instrumentation makes g++ report false positives of its own).
sanitize: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZERAN_SANITIZE=address,undefined >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) \
		-LE '$(SANITIZE_EXCLUDE)' -E '^(slow_validate|e2e_validate_failure)'

tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZERAN_SANITIZE=thread >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target $(TSAN_TARGETS)
	@cd build-tsan && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) -L '^$(TSAN_LABEL)$$'
	@cd build-tsan && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) \
		-R '^($(TSAN_TESTS))$$'

fuzz: deps
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-19 \
		-DZERAN_FUZZ=ON -DZERAN_SANITIZE=address,undefined,fuzzer-no-link \
		-DZERAN_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	@cd build-fuzz && ctest --output-on-failure -j $(JOBS) -L fuzz

clean:
	@rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz
