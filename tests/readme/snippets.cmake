# The documentation's code for hosts, built and run against this build's module:
# C always; Python with Debian's interpreter (one of the set-up packages);
# C# and Rust where their compilers are installed, visibly skipped where not.
# Native Linux builds only; and not sanitized ones, whose module needs the
# sanitizer's runtime loaded before it, which an interpreter never has.
if(CMAKE_CROSSCOMPILING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  return()
endif()

# Debian's python3, not whatever python3 comes first on PATH: ctypes and the
# module's libc have to be the system's.
find_program(BRIMVALE_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(BRIMVALE_MCS mcs)
find_program(BRIMVALE_MONO mono)
find_program(BRIMVALE_RUSTC rustc HINTS "$ENV{HOME}/.cargo/bin")

# The C host is in the README; the other languages' in docs/languages.md.
function(brimvale_readme_snippet language tool_name tool package required)
  set(page "${PROJECT_SOURCE_DIR}/docs/languages.md")
  if(language STREQUAL "c")
    set(page "${PROJECT_SOURCE_DIR}/README.md")
  endif()
  add_test(NAME readme_${language}_snippet
    COMMAND "${CMAKE_COMMAND}"
      "-DREADME=${page}" -DSNIPPET=${language}-host -DLANGUAGE=${language}
      "-DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/readme-${language}"
      "-DMODULE_DIR=$<TARGET_FILE_DIR:Brimvale>" "-DINCLUDE_DIR=${PROJECT_SOURCE_DIR}/include"
      "-DTOOL=${tool}" -DTOOL_NAME=${tool_name} ${ARGN} -DPACKAGE=${package} -DREQUIRED=${required}
      -P "${CMAKE_CURRENT_SOURCE_DIR}/readme/check_snippet.cmake")
  set_tests_properties(readme_${language}_snippet PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED: ")
endfunction()

brimvale_readme_snippet(c "the C compiler" "${CMAKE_C_COMPILER}" gcc ON)
brimvale_readme_snippet(python /usr/bin/python3 "${BRIMVALE_SYSTEM_PYTHON}" python3 ON)
brimvale_readme_snippet(csharp mcs "${BRIMVALE_MCS}" mono-mcs OFF "-DRUNNER=${BRIMVALE_MONO}" -DRUNNER_NAME=mono)
brimvale_readme_snippet(rust rustc "${BRIMVALE_RUSTC}" rustc OFF)
