# Configures and builds the static aarch64 tree; run by the arm64.build test
# and by `make arm64` with the same arguments, so both share one tree.
#   cmake -D SOURCE_DIR=... -D BINARY_DIR=... [-D TEST_PYTHON=...] [-D VECTORS_DIR=...] [-D HOST_BINARY=...] -P build_arm64.cmake
set(args
  -S "${SOURCE_DIR}" -B "${BINARY_DIR}"
  -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/aarch64-linux-gnu.cmake
  -DCMAKE_BUILD_TYPE=Release
  -DZERAN_STATIC=ON)
if(TEST_PYTHON)
  list(APPEND args -DZERAN_TEST_PYTHON=${TEST_PYTHON})
endif()
if(HOST_BINARY)
  list(APPEND args -DZERAN_HOST_BINARY=${HOST_BINARY})
endif()
if(VECTORS_DIR)
  list(APPEND args -DZERAN_VECTORS_DIR=${VECTORS_DIR})
endif()
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND ${CMAKE_COMMAND} ${args} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY_DIR}" -j ${cores}
  COMMAND_ERROR_IS_FATAL ANY)
