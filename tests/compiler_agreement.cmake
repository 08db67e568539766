# The module built again by the other of GCC and Clang, when it is
# installed, and the test that loads both and compares their answers and
# status flags in every floating-point mode (compiler_agreement_test.cpp).
if(CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  find_program(BRIMVALE_OTHER_CXX NAMES clang++)
  find_program(BRIMVALE_OTHER_CC NAMES clang)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  find_program(BRIMVALE_OTHER_CXX NAMES g++)
  find_program(BRIMVALE_OTHER_CC NAMES gcc)
endif()
if(NOT BRIMVALE_OTHER_CXX OR NOT BRIMVALE_OTHER_CC)
  message(STATUS "No second C++ compiler: the test that compares GCC's module with Clang's is left out")
  return()
endif()

include(ExternalProject)
set(other_dir "${CMAKE_CURRENT_BINARY_DIR}/other-compiler")
set(other_module "${other_dir}/src/libBrimvale.so")
ExternalProject_Add(brimvale_other_compiler_module
  SOURCE_DIR "${PROJECT_SOURCE_DIR}"
  BINARY_DIR "${other_dir}"
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
             "-DCMAKE_C_COMPILER=${BRIMVALE_OTHER_CC}" "-DCMAKE_CXX_COMPILER=${BRIMVALE_OTHER_CXX}"
             -DBRIMVALE_BUILD_TESTS=OFF -DBRIMVALE_BUILD_EXAMPLES=OFF
             "-DBRIMVALE_SCALAR_ONLY=${BRIMVALE_SCALAR_ONLY}"
  BUILD_COMMAND "${CMAKE_COMMAND}" --build "${other_dir}" --target Brimvale
  BUILD_BYPRODUCTS "${other_module}"
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

target_sources(brimvale_tests PRIVATE compiler_agreement_test.cpp)
set_property(SOURCE compiler_agreement_test.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  BRIMVALE_OTHER_MODULE_FILE="${other_module}")
add_dependencies(brimvale_tests brimvale_other_compiler_module)
