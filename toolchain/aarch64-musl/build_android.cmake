# Configures and builds the static aarch64 musl tree (Zig's toolchain,
# zig-aarch64-linux-musl.cmake beside this file); run by `make android`, `make arm64`
# and `make test-android` with the same arguments, so all share one tree.
#   cmake -D SOURCE_DIR=... -D BINARY_DIR=... [-D TARGETS="a;b"] -P build_android.cmake
if(NOT TARGETS)
  set(TARGETS zeran zeran_termux_deb)
endif()
# The host build holds warnings to -Werror (ZERAN_WERROR); this compiler's
# extra warnings are shown but do not stop the phone build.
execute_process(COMMAND ${CMAKE_COMMAND}
    -S "${SOURCE_DIR}" -B "${BINARY_DIR}"
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/zig-aarch64-linux-musl.cmake
    -DCMAKE_BUILD_TYPE=Release
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
# (make's directory lines, which `make android` would pass down, say nothing.)
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY_DIR}" -j ${cores} --target ${TARGETS}
    -- --no-print-directory
  COMMAND_ERROR_IS_FATAL ANY)
