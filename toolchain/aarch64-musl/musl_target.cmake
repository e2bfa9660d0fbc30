# Project settings of the static musl build (zig-aarch64-linux-musl.cmake),
# included once the libraries are found.

# Debian's static archives were compiled against glibc: the few glibc-only
# symbols they reference come from a small unit linked right after them.
add_library(zeran_glibc_compat STATIC
  "${CMAKE_CURRENT_LIST_DIR}/glibc_compat.cpp")
foreach(archive OpenSSL::Crypto PkgConfig::UTF8PROC PkgConfig::ARGON2)
  if(TARGET ${archive})  # libargon2 only where the tests are built
    set_property(TARGET ${archive} APPEND PROPERTY INTERFACE_LINK_LIBRARIES zeran_glibc_compat)
  endif()
endforeach()
# libargon2's pkg-config file names no include directory (its header sits in
# the system's), so none reaches the confined tree: name it.
if(TARGET PkgConfig::ARGON2)
  set_property(TARGET PkgConfig::ARGON2 APPEND PROPERTY
    INTERFACE_INCLUDE_DIRECTORIES "${ZERAN_MUSL_DEPS_ROOT}/usr/include")
endif()

# Boost 1.74's Asio takes std::invoke_result only with Microsoft's compiler
# and otherwise std::result_of, which C++20 removed: libstdc++ still has it,
# libc++ does not.
add_compile_definitions(BOOST_ASIO_HAS_STD_INVOKE_RESULT)

# The programs are shipped as they are built: no symbols to carry.
add_link_options(-s)

# googletest from Debian's sources, compiled by this compiler (Debian's arm64
# archives of it are built for glibc and libstdc++).
if(EXISTS /usr/src/googletest/CMakeLists.txt)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()

# Packages take the programs `make android` built; installing builds nothing
# more (the benchmarks are not meant for this target).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
