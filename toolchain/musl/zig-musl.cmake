# Static build against musl with Zig's clang and libc++ (toolchain/zig), for
# the architecture the including file names (zig-<arch>-linux-musl*.cmake:
# ZERAN_MUSL_ARCH, the Debian multiarch triplet whose static archives it
# links, and the emulator that runs its programs here). A static musl program
# makes none of the system calls Android's app filter refuses (glibc's
# start-up calls set_robust_list), so one binary runs inside a phone's app
# sandbox and on any Linux of its architecture. Programs built here run under
# qemu-user, which ctest uses on its own.
set(CMAKE_SYSTEM_NAME Linux)

get_filename_component(ZERAN_ZIG_BIN "${CMAKE_CURRENT_LIST_DIR}/../zig/bin" ABSOLUTE)
set(CMAKE_C_COMPILER "${ZERAN_ZIG_BIN}/zig-${ZERAN_MUSL_ARCH}-cc")
set(CMAKE_CXX_COMPILER "${ZERAN_ZIG_BIN}/zig-${ZERAN_MUSL_ARCH}-c++")
set(CMAKE_AR "${ZERAN_ZIG_BIN}/zig-ar" CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB "${ZERAN_ZIG_BIN}/zig-ranlib" CACHE FILEPATH "Archive indexer")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
if(ZERAN_MUSL_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZERAN_MUSL_QEMU})
endif()
# Read by the project: provide the few glibc symbols Debian's static archives
# reference (musl_target.cmake).
set(ZERAN_MUSL_TARGET ON)

# Debian's packages of the target architecture put their headers in
# /usr/include next to glibc's own, which must never reach a musl build. A small tree of links holds only
# the headers and static archives this build uses, and every search is
# confined to it; pkg-config's paths are rewritten into it as well.
# (Compiler checks run in scratch projects of their own and need none of it:
# they must not point the search, or pkg-config's environment, at their
# scratch directory.)
get_property(in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(in_try_compile)
  return()
endif()
set(ZERAN_MUSL_DEPS_ROOT "${CMAKE_BINARY_DIR}/musl-deps")
set(zeran_musl_inc "${ZERAN_MUSL_DEPS_ROOT}/usr/include")
set(zeran_musl_lib "${ZERAN_MUSL_DEPS_ROOT}/usr/lib/${ZERAN_MUSL_TRIPLET}")
# Every link of the tree as "target=link"; the tree is made again whenever
# this list changes (a header added to a package, a library added here), so
# that a configured build never searches a stale tree.
set(zeran_musl_links "")
foreach(entry boost nlohmann utf8proc.h argon2.h zxcvbn.h)
  list(APPEND zeran_musl_links "/usr/include/${entry}=${zeran_musl_inc}/${entry}")
endforeach()
# OpenSSL's headers are split between the common and the architecture's
# directory.
file(GLOB openssl_headers /usr/include/openssl/*.h /usr/include/${ZERAN_MUSL_TRIPLET}/openssl/*.h)
foreach(header ${openssl_headers})
  get_filename_component(name "${header}" NAME)
  list(APPEND zeran_musl_links "${header}=${zeran_musl_inc}/openssl/${name}")
endforeach()
foreach(archive libcrypto.a libutf8proc.a libargon2.a libzxcvbn.a)
  list(APPEND zeran_musl_links "/usr/lib/${ZERAN_MUSL_TRIPLET}/${archive}=${zeran_musl_lib}/${archive}")
endforeach()
foreach(pc libutf8proc.pc libargon2.pc)
  list(APPEND zeran_musl_links
    "/usr/lib/${ZERAN_MUSL_TRIPLET}/pkgconfig/${pc}=${zeran_musl_lib}/pkgconfig/${pc}")
endforeach()
# nlohmann_json's package file finds its headers relative to itself.
list(APPEND zeran_musl_links
  "/usr/share/cmake/nlohmann_json=${ZERAN_MUSL_DEPS_ROOT}/usr/share/cmake/nlohmann_json")

string(JOIN "\n" zeran_musl_manifest ${zeran_musl_links})
# Archives whose C library references take glibc's 32-bit-time shapes
# (ZERAN_MUSL_GLIBC32_ARCHIVES, 32-bit ARM): the tree holds a copy with those
# references renamed to their converters (glibc_time32.cpp) instead of a link.
if(ZERAN_MUSL_GLIBC32_ARCHIVES)
  find_program(ZERAN_LLVM_OBJCOPY NAMES llvm-objcopy-14 llvm-objcopy REQUIRED)
  # The copy is made again when the list or an archive (a package update)
  # changes.
  file(SHA256 "${CMAKE_CURRENT_LIST_DIR}/time32-symbols.txt" zeran_time32_hash)
  string(APPEND zeran_musl_manifest "\nrenamed by ${zeran_time32_hash}")
  foreach(archive ${ZERAN_MUSL_GLIBC32_ARCHIVES})
    file(SHA256 "/usr/lib/${ZERAN_MUSL_TRIPLET}/${archive}" zeran_archive_hash)
    string(APPEND zeran_musl_manifest " ${archive} ${zeran_archive_hash}")
  endforeach()
endif()
set(zeran_musl_built "")
if(EXISTS "${ZERAN_MUSL_DEPS_ROOT}/links.txt")
  file(READ "${ZERAN_MUSL_DEPS_ROOT}/links.txt" zeran_musl_built)
endif()
if(NOT zeran_musl_built STREQUAL zeran_musl_manifest)
  file(REMOVE_RECURSE "${ZERAN_MUSL_DEPS_ROOT}")
  foreach(pair ${zeran_musl_links})
    string(REPLACE "=" ";" zeran_musl_pair "${pair}")
    list(GET zeran_musl_pair 0 zeran_musl_target)
    list(GET zeran_musl_pair 1 zeran_musl_link)
    get_filename_component(zeran_musl_parent "${zeran_musl_link}" DIRECTORY)
    file(MAKE_DIRECTORY "${zeran_musl_parent}")
    file(CREATE_LINK "${zeran_musl_target}" "${zeran_musl_link}" SYMBOLIC)
  endforeach()
  foreach(archive ${ZERAN_MUSL_GLIBC32_ARCHIVES})
    file(REMOVE "${zeran_musl_lib}/${archive}")
    execute_process(COMMAND "${ZERAN_LLVM_OBJCOPY}"
        "--redefine-syms=${CMAKE_CURRENT_LIST_DIR}/time32-symbols.txt"
        "/usr/lib/${ZERAN_MUSL_TRIPLET}/${archive}" "${zeran_musl_lib}/${archive}"
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  # Written last: a tree left half made by an error is made again.
  file(WRITE "${ZERAN_MUSL_DEPS_ROOT}/links.txt" "${zeran_musl_manifest}")
endif()

set(CMAKE_FIND_ROOT_PATH "${ZERAN_MUSL_DEPS_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${ZERAN_MUSL_TRIPLET})
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(Boost_NO_BOOST_CMAKE ON)
set(ENV{PKG_CONFIG_LIBDIR} "${ZERAN_MUSL_DEPS_ROOT}/usr/lib/${ZERAN_MUSL_TRIPLET}/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ZERAN_MUSL_DEPS_ROOT}")
