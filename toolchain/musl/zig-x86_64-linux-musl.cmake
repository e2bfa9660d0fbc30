# The static x86-64 musl build: any x86-64 Linux, whatever its C library.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZERAN_MUSL_ARCH x86_64)
set(ZERAN_MUSL_TRIPLET x86_64-linux-gnu)
set(ZERAN_DEB_ARCH amd64)
include("${CMAKE_CURRENT_LIST_DIR}/zig-musl.cmake")
