# Installs a Brimvale build into a fresh prefix, then builds and runs the
# consumer against that installed copy twice: as a CMake package, and with
# the compiler flags pkg-config gives plus the run path the README shows, so
# the program finds libBrimvale.so.1 with no LD_LIBRARY_PATH.
# Run as: cmake -DBUILD_DIR=... -DWORK_DIR=... -DGENERATOR=... -DC_COMPILER=...
#   -DC_FLAGS=... -DLINKER_FLAGS=... -DLIBDIR=lib -DPKG_CONFIG=... -P run_consumer_test.cmake
include("${CMAKE_CURRENT_LIST_DIR}/consumer_steps.cmake")
set(prefix "${WORK_DIR}/prefix")

if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config not found: install the Debian package pkgconf "
    "(this test builds a host with the flags pkg-config gives)")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
if(NOT EXISTS "${prefix}/share/doc/brimvale/LICENSE")
  message(FATAL_ERROR "the install has no share/doc/brimvale/LICENSE")
endif()

# Through find_package(Brimvale CONFIG).
run("${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}" -B "${WORK_DIR}/cmake"
    -G "${GENERATOR}" "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=${C_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" "-DCMAKE_PREFIX_PATH=${prefix}")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/cmake")
expect_success("${WORK_DIR}/cmake/brimvale_consumer")
message(STATUS "find_package(Brimvale CONFIG): consumer built and ran")

# Through pkg-config, as a Makefile would use it.
set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/${LIBDIR}/pkgconfig")
run("${PKG_CONFIG}" --cflags --libs brimvale)
separate_arguments(pc_flags UNIX_COMMAND "${output}")
run("${PKG_CONFIG}" --variable=libdir brimvale)
string(STRIP "${output}" pc_libdir)
separate_arguments(extra_flags UNIX_COMMAND "${C_FLAGS} ${LINKER_FLAGS}")
run("${C_COMPILER}" -std=c99 ${extra_flags} "${CMAKE_CURRENT_LIST_DIR}/consumer.c"
    ${pc_flags} "-Wl,-rpath,${pc_libdir}" -o "${WORK_DIR}/pkg-config-consumer")
expect_success("${WORK_DIR}/pkg-config-consumer"
  "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH)
message(STATUS "pkg-config brimvale: consumer built and ran")
