# Takes a code snippet out of a documentation page (README.md,
# docs/languages.md), builds and runs it against the built module, and
# fails unless it prints, one per line, the answers its comments promise
# ("# True", "// true", "/* false */" ...). The snippet is the block fenced
# after the line "<!-- checked: NAME -->".
# Run as: cmake -DREADME=... -DSNIPPET=NAME -DLANGUAGE=c|python|csharp|rust
#   -DWORK_DIR=... -DMODULE_DIR=... -DINCLUDE_DIR=... -DTOOL=path -DTOOL_NAME=name
#   [-DRUNNER=path -DRUNNER_NAME=name] -DPACKAGE=... -DREQUIRED=ON|OFF -P check_snippet.cmake
# A tool that is not there fails the test (REQUIRED) or skips it visibly,
# naming the Debian package either way.
cmake_policy(VERSION 3.25)

foreach(program IN ITEMS TOOL RUNNER)
  if(DEFINED ${program} AND NOT ${program})
    set(sentence "${${program}_NAME} not found: install the Debian package ${PACKAGE} to check the README's ${LANGUAGE} snippet")
    if(REQUIRED)
      message(FATAL_ERROR "${sentence}")
    endif()
    message("SKIPPED: ${sentence}")
    return()
  endif()
endforeach()

# --- The snippet ----------------------------------------------------------
file(READ "${README}" readme)
set(marker "<!-- checked: ${SNIPPET} -->\n")
string(FIND "${readme}" "${marker}" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${README} has no line \"<!-- checked: ${SNIPPET} -->\"")
endif()
string(LENGTH "${marker}" marker_length)
math(EXPR start "${start} + ${marker_length}")
string(SUBSTRING "${readme}" ${start} -1 rest)
if(NOT rest MATCHES "^```[a-z]*\n")
  message(FATAL_ERROR "${README}: no code fence right after the ${SNIPPET} marker")
endif()
string(LENGTH "${CMAKE_MATCH_0}" fence_length)
string(SUBSTRING "${rest}" ${fence_length} -1 rest)
string(FIND "${rest}" "\n```\n" end)
if(end EQUAL -1)
  message(FATAL_ERROR "${README}: the ${SNIPPET} snippet's fence is not closed")
endif()
math(EXPR end "${end} + 1")
string(SUBSTRING "${rest}" 0 ${end} code)

string(REGEX MATCHALL "(#|//|/\\*) *([Tt]rue|[Ff]alse)" promised "${code}")
list(TRANSFORM promised REPLACE "^(#|//|/\\*) *" "")
list(TRANSFORM promised TOLOWER)
if(NOT promised)
  message(FATAL_ERROR "the ${SNIPPET} snippet promises no answer in its comments")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
    WORKING_DIRECTORY "${WORK_DIR}")
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}\n${out}${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
  set(errors "${err}" PARENT_SCOPE)
endfunction()

# The module is found the way the README tells a host to: by its soname on
# the library path.
set(with_module "${CMAKE_COMMAND}" -E env "LD_LIBRARY_PATH=${MODULE_DIR}")

# --- Build and run --------------------------------------------------------
if(LANGUAGE STREQUAL "c")
  file(WRITE "${WORK_DIR}/host.c" "${code}")
  run("${TOOL}" -std=c99 -Wall -Wextra -Werror "-I${INCLUDE_DIR}" host.c
      "-L${MODULE_DIR}" -lBrimvale -o host)
  run(${with_module} ./host)
elseif(LANGUAGE STREQUAL "python")
  file(WRITE "${WORK_DIR}/host.py" "${code}")
  run(${with_module} "${TOOL}" -W error host.py)
elseif(LANGUAGE STREQUAL "csharp")
  file(WRITE "${WORK_DIR}/Host.cs" "${code}")
  run("${TOOL}" -warnaserror+ -out:Host.exe Host.cs)
  run(${with_module} "${RUNNER}" Host.exe)
elseif(LANGUAGE STREQUAL "rust")
  file(WRITE "${WORK_DIR}/host.rs" "${code}")
  run("${TOOL}" -D warnings --edition 2021 "-L${MODULE_DIR}" host.rs -o host)
  run(${with_module} ./host)
else()
  message(FATAL_ERROR "no way to check a ${LANGUAGE} snippet")
endif()

string(STRIP "${output}" printed)
string(TOLOWER "${printed}" printed)
string(REPLACE "\n" ";" printed "${printed}")
if(NOT printed STREQUAL promised)
  message(FATAL_ERROR "the README's ${LANGUAGE} snippet printed [${printed}], its comments promise [${promised}]")
endif()
message("README ${LANGUAGE} snippet: printed the ${LANGUAGE} answers its comments promise (${printed})")
