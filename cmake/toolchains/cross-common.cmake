# Shared by every cross toolchain file: look for libraries, headers and
# packages only in the target's own tree (so GoogleTest is built from source
# with the target compiler, tests/CMakeLists.txt).
set(CMAKE_FIND_ROOT_PATH /usr/${BRIMVALE_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# List the tests of each GoogleTest program when ctest runs, under the
# emulator, rather than as a build step: building needs no emulator.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
