# The static 32-bit ARM musl build (ARMv7-A, hard float): phones whose Android
# runs a 32-bit userland, Raspberry Pi OS 32-bit and any ARMv7 Linux.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ZERAN_MUSL_ARCH armv7)
set(ZERAN_MUSL_TRIPLET arm-linux-gnueabihf)
set(ZERAN_MUSL_QEMU qemu-arm)
set(ZERAN_DEB_ARCH armhf)
set(ZERAN_TERMUX_ARCH arm)
# Debian's armhf OpenSSL was compiled for glibc's 32-bit time_t.
set(ZERAN_MUSL_GLIBC32_ARCHIVES libcrypto.a)
# The Argon2 NEON kernel's unit alone is built for NEON (the last -mcpu wins
# over the wrapper's); the program chooses it only where the processor has it.
set(ZERAN_ARM_NEON_FLAGS -mcpu=cortex_a8)
include("${CMAKE_CURRENT_LIST_DIR}/zig-musl.cmake")
