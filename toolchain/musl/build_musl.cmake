# Configures and builds one static musl tree (Zig's toolchain, the
# zig-<arch>-linux-musl*.cmake beside this file); run by `make android`,
# `make arm64`, `make test-android`, `make release` and the reproducibility
# check with the same arguments for the same tree, so that they share it.
#   cmake -D SOURCE_DIR=... -D BINARY_DIR=... [-D ARCH=aarch64|armv7|x86_64]
#         [-D TESTING=ON|OFF] [-D TARGETS="a;b"] -P build_musl.cmake
if(NOT ARCH)
  set(ARCH aarch64)
endif()
file(GLOB toolchain "${CMAKE_CURRENT_LIST_DIR}/zig-${ARCH}-linux-musl*.cmake")
if(NOT toolchain)
  message(FATAL_ERROR "build_musl: no toolchain for ${ARCH}")
endif()
if(NOT DEFINED TESTING)
  set(TESTING ON)
endif()
if(NOT TARGETS)
  set(TARGETS zeran zeran_packages)
endif()
# The packages' time stamps: the commit's time, unless the caller fixed one.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch)
  execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT epoch)
    message(FATAL_ERROR "build_musl: no commit time in ${SOURCE_DIR}; set SOURCE_DATE_EPOCH")
  endif()
endif()
# The host build holds warnings to -Werror (ZERAN_WERROR); this compiler's
# extra warnings are shown but do not stop the cross builds.
execute_process(COMMAND ${CMAKE_COMMAND}
    -S "${SOURCE_DIR}" -B "${BINARY_DIR}"
    -DCMAKE_TOOLCHAIN_FILE=${toolchain}
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_TESTING=${TESTING}
    -DZERAN_SOURCE_DATE_EPOCH=${epoch}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
if(DEFINED ENV{JOBS})
  set(cores $ENV{JOBS})
endif()
# (make's directory lines, which `make android` would pass down, say nothing.)
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY_DIR}" -j ${cores} --target ${TARGETS}
    -- --no-print-directory
  COMMAND_ERROR_IS_FATAL ANY)
