# The static aarch64 musl build: Android phones and any ARM64 Linux.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZERAN_MUSL_ARCH aarch64)
set(ZERAN_MUSL_TRIPLET aarch64-linux-gnu)
set(ZERAN_MUSL_QEMU qemu-aarch64)
set(ZERAN_DEB_ARCH arm64)
set(ZERAN_TERMUX_ARCH aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/zig-musl.cmake")
