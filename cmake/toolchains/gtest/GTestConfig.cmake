# GoogleTest for a cross build: compiled from Debian's sources (package
# googletest) with the target compiler, as part of the project's own build.
# Its own build defines the same GTest:: targets an installed copy does.
set(BRIMVALE_GTEST_SOURCE /usr/src/googletest)
if(NOT EXISTS "${BRIMVALE_GTEST_SOURCE}/CMakeLists.txt")
  set(GTest_FOUND FALSE)
  set(GTest_NOT_FOUND_MESSAGE "GoogleTest sources missing: apt-get install googletest")
  return()
endif()
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory("${BRIMVALE_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
endif()
