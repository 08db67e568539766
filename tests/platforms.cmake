# Install, Windows and golden-corpus tests.

# The independent model must round exactly as stated on every target too:
# on 32-bit x86 that means SSE2 arithmetic rather than x87 excess precision.
brimvale_exact_float(brimvale_reference_model PRIVATE)

# Windows finds a DLL beside the program that loads it: one copy of the
# module for all the test programs here.
if(WIN32)
  add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/Brimvale.dll"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different "$<TARGET_FILE:Brimvale>" "${CMAKE_CURRENT_BINARY_DIR}"
    DEPENDS Brimvale
    COMMENT "Placing Brimvale.dll beside the test programs")
  add_custom_target(brimvale_dll_beside_tests ALL DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/Brimvale.dll")
endif()

# --- The golden corpus, asked of the built module in every build ---------
add_executable(golden_corpus_test golden/golden_corpus_test.cpp)
target_link_libraries(golden_corpus_test PRIVATE Brimvale)
target_compile_options(golden_corpus_test PRIVATE -Wall -Wextra)
if(WIN32)
  add_dependencies(golden_corpus_test brimvale_dll_beside_tests)
endif()
if(BRIMVALE_TESTS_RUN_HERE)
  add_test(NAME golden_corpus
    COMMAND golden_corpus_test "${CMAKE_CURRENT_SOURCE_DIR}/golden/corpus.txt")
  # The success line, not the exit status alone, proves the corpus was read
  # and every answer compared.
  set_tests_properties(golden_corpus PROPERTIES
    PASS_REGULAR_EXPRESSION "golden corpus: all [0-9]+ answers identical")
endif()

# Contracting a*b+c cannot change an answer while every product is of two
# binary32 values (exact in binary64), so no answer would reveal it: the
# built code is inspected instead.
add_test(NAME module_has_no_fused_multiply_add
  COMMAND ${check_binary} no-fused-multiply-add --objdump "${CMAKE_OBJDUMP}" "$<TARGET_FILE:Brimvale>")

# A 32-bit x86 host may call with the stack aligned to 4 bytes only.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  add_test(NAME module_realigns_the_stack_for_vectors
    COMMAND ${check_binary} stack-realigned --objdump "${CMAKE_OBJDUMP}" "$<TARGET_FILE:Brimvale>")
endif()

# The module needs nothing a host's Linux might lack, and is fully RELRO. A
# sanitized module imports its runtime, so only plain builds are checked.
if(NOT WIN32 AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  add_test(NAME module_loads_on_any_linux
    COMMAND ${check_binary} module-dependencies --readelf "${CMAKE_READELF}" "$<TARGET_FILE:Brimvale>")
endif()

# The tool that wrote the corpus, kept building; regenerating is deliberate.
if(NOT CMAKE_CROSSCOMPILING)
  add_executable(make_golden_corpus golden/make_corpus.cpp)
  target_link_libraries(make_golden_corpus PRIVATE Brimvale brimvale_reference_model)
  target_compile_options(make_golden_corpus PRIVATE -Wall -Wextra)
  add_custom_target(regenerate-golden-corpus
    COMMAND make_golden_corpus "${CMAKE_CURRENT_SOURCE_DIR}/golden/corpus.txt"
    COMMENT "Rewriting tests/golden/corpus.txt"
    VERBATIM)
endif()

# --- The installed package, as a host project uses it --------------------
if(NOT CMAKE_CROSSCOMPILING)
  find_program(BRIMVALE_PKG_CONFIG NAMES pkg-config pkgconf)
  add_test(NAME installed_package_consumer
    COMMAND "${CMAKE_COMMAND}"
      "-DBUILD_DIR=${PROJECT_BINARY_DIR}"
      "-DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/consumer-test"
      "-DGENERATOR=${CMAKE_GENERATOR}"
      "-DC_COMPILER=${CMAKE_C_COMPILER}"
      "-DC_FLAGS=${CMAKE_C_FLAGS}"
      "-DLINKER_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
      "-DLIBDIR=${CMAKE_INSTALL_LIBDIR}"
      "-DPKG_CONFIG=${BRIMVALE_PKG_CONFIG}"
      -P "${CMAKE_CURRENT_SOURCE_DIR}/consumer/run_consumer_test.cmake")
  # And Brimvale's sources inside a host's own build.
  add_test(NAME vendored_source_consumer
    COMMAND "${CMAKE_COMMAND}"
      "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
      "-DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/vendored-test"
      "-DGENERATOR=${CMAKE_GENERATOR}"
      "-DC_COMPILER=${CMAKE_C_COMPILER}"
      "-DCXX_COMPILER=${CMAKE_CXX_COMPILER}"
      -P "${CMAKE_CURRENT_SOURCE_DIR}/consumer/run_vendored_test.cmake")
endif()

# --- Windows: the DLL's export table, and a host that loads it -----------
if(WIN32)
  add_test(NAME dll_exports_exactly_four_ordinals
    COMMAND ${check_binary} dll-exports --objdump "${CMAKE_OBJDUMP}" "$<TARGET_FILE:Brimvale>")
  add_test(NAME dll_version_resource_is_the_project_version
    COMMAND ${check_binary} dll-version --version ${PROJECT_VERSION} "$<TARGET_FILE:Brimvale>")
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(coff_machine 8664)
  else()
    set(coff_machine 014c)
  endif()
  add_test(NAME msvc_import_library_names_four_ordinals
    COMMAND ${check_binary} import-library --machine ${coff_machine} "${BRIMVALE_MSVC_IMPORT_LIBRARY}")
  # nm reads no dynamic symbol table from a DLL; the export-table check
  # above is this platform's version of that test.
  set_tests_properties(module_exports_exactly_four_names PROPERTIES DISABLED TRUE)

  add_executable(dll_host_test platforms/dll_host_test.c)
  target_include_directories(dll_host_test PRIVATE "${PROJECT_SOURCE_DIR}/include")
  target_compile_options(dll_host_test PRIVATE -Wall -Wextra -Wpedantic)
  add_dependencies(dll_host_test brimvale_dll_beside_tests)
  if(BRIMVALE_TESTS_RUN_HERE)
    add_test(NAME dll_loads_by_name_and_ordinal COMMAND dll_host_test)
    set_tests_properties(dll_loads_by_name_and_ordinal PROPERTIES
      PASS_REGULAR_EXPRESSION "dll host: all four entry points resolved")
  endif()
endif()
