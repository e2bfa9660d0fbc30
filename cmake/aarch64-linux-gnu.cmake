# Cross build for 64-bit ARM Linux (phones, single-board computers) with
# Debian's cross toolchain (g++-aarch64-linux-gnu) and the arm64 multiarch
# -dev packages (libssl-dev:arm64, ...). Test programs run under qemu-user.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZERAN_CROSS_TRIPLET aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${ZERAN_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZERAN_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${ZERAN_CROSS_TRIPLET})

# Multiarch keeps the arm64 libraries beside the host's under /usr, so the
# search stays on / and only the library directory differs; programs (cmake,
# python, qemu) are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${ZERAN_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# ctest and gtest_discover_tests run the arm64 programs through qemu; -L finds
# the dynamic loader and libraries of a non-static build.
find_program(ZERAN_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${ZERAN_QEMU_AARCH64};-L;/usr/${ZERAN_CROSS_TRIPLET}")
