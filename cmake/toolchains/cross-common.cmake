# Shared by every cross toolchain file: look for libraries and headers only
# in the target's own tree, and build GoogleTest from source with the target
# compiler (Debian ships it only for the build machine).
set(CMAKE_FIND_ROOT_PATH /usr/${BRIMVALE_TARGET_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(GTest_DIR "${CMAKE_CURRENT_LIST_DIR}/gtest" CACHE PATH "GoogleTest built from source for the target")

# List the tests of each GoogleTest program when ctest runs, under the
# emulator, rather than as a build step: building needs no emulator.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
