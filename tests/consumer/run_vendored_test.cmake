# Builds the consumer with Brimvale's sources inside its own project, by
# add_subdirectory and by FetchContent from a local path, and runs it; and
# configures Brimvale alone where GoogleTest is not to be found, which must
# succeed, building the library without its tests.
# Run as: cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DC_COMPILER=...
#   -DCXX_COMPILER=... -P run_vendored_test.cmake
include("${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake")

file(REMOVE_RECURSE "${WORK_DIR}")
foreach(mode subdirectory fetchcontent)
  set(build "${WORK_DIR}/${mode}")
  run("${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}" -B "${build}" -G "${GENERATOR}"
      "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" -DCMAKE_BUILD_TYPE=Release
      "-DBRIMVALE_CONSUME=${mode}" "-DBRIMVALE_SOURCE_DIR=${SOURCE_DIR}")
  # A host's build configures none of Brimvale's tests or examples.
  if(EXISTS "${build}/brimvale/tests" OR EXISTS "${build}/_deps/brimvale-build/tests"
     OR EXISTS "${build}/brimvale/examples" OR EXISTS "${build}/_deps/brimvale-build/examples")
    message(FATAL_ERROR "${mode}: Brimvale configured its tests or examples inside the host's build")
  endif()
  run("${CMAKE_COMMAND}" --build "${build}")
  expect_success("${build}/brimvale_consumer")
  message(STATUS "${mode}: Brimvale::Brimvale built from its sources, consumer built and ran")
endforeach()

# Brimvale alone, with no GoogleTest anywhere it would look.
file(MAKE_DIRECTORY "${WORK_DIR}/no-googletest-sources")
run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/alone" -G "${GENERATOR}"
    "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "-DBRIMVALE_GOOGLETEST_SOURCES=${WORK_DIR}/no-googletest-sources")
if(NOT output MATCHES "the tests are not built")
  message(FATAL_ERROR "configured without GoogleTest, Brimvale did not say it leaves its tests out:\n${output}")
endif()
message(STATUS "without GoogleTest: Brimvale configured, its tests left out")
