# Fails unless the DLL's export table holds exactly the four entry points,
# under their plain names (no _name@N or other decoration), at ordinals 1 to
# 4 in their fixed order, and unless it imports only the few functions its
# own code calls, from Windows' own DLLs.
# Run as: cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DDLL=path -P check_dll_exports.cmake
execute_process(COMMAND "${OBJDUMP}" -p "${DLL}"
  OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p failed on ${DLL}")
endif()

set(problems "")

# Exports: "Ordinal Base N", then "[Ordinal/Name Pointer] Table" lines of
# the form "[   i] Name", where the ordinal is N + i.
if(NOT headers MATCHES "Ordinal Base[ \t]+([0-9]+)")
  message(FATAL_ERROR "${DLL} has no export table")
endif()
set(base ${CMAKE_MATCH_1})
if(NOT headers MATCHES "Export Address Table[ \t]+([0-9a-fA-F]+)\n")
  message(FATAL_ERROR "cannot read the size of the export address table of ${DLL}")
endif()
math(EXPR address_count "0x${CMAKE_MATCH_1}")
if(NOT address_count EQUAL 4)
  string(APPEND problems "\n  the export address table has ${address_count} entries, not 4")
endif()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(([ \t]+\\[[ 0-9]+\\] [^\n]*\n)*)" name_table "${headers}")
string(REGEX MATCHALL "\\[[ 0-9]+\\] [^\n]+" entries "${CMAKE_MATCH_1}")
set(exported "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "^\\[ *([0-9]+)\\] (.*)$" _ "${entry}")
  math(EXPR ordinal "${base} + ${CMAKE_MATCH_1}")
  list(APPEND exported "${CMAKE_MATCH_2}@${ordinal}")
endforeach()
list(SORT exported)
set(expected
  CheckTriPointArrayCollision@4
  CheckTriPointCollision@2
  CheckTriTriArrayCollision@3
  CheckTriTriCollision@1)
if(NOT exported STREQUAL expected)
  string(APPEND problems "\n  exports [${exported}], expected exactly [${expected}]")
endif()

# Imports: only functions the library's own code calls, from Windows' own
# DLLs; none of the C runtime's heap, stdio, lock or thread functions. Add a
# name only when the library's code calls it.
set(allowed "^(KERNEL32\\.dll:IsProcessorFeaturePresent|msvcrt\\.dll:(memcpy|memmove|memset))$")
string(REGEX MATCHALL "DLL Name: [^\n]+(\n\tvma:[^\n]*)?(\n\t[0-9a-fA-F]+\t +[0-9]+ +[^\n]+)*" import_blocks "${headers}")
set(imports "")
foreach(block IN LISTS import_blocks)
  string(REGEX MATCH "^DLL Name: ([^\n]+)" _ "${block}")
  set(dll "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "\t +[0-9]+ +[^\n]+" functions "${block}")
  foreach(function IN LISTS functions)
    string(REGEX REPLACE "^\t +[0-9]+ +" "" function "${function}")
    list(APPEND imports "${dll}:${function}")
    if(NOT "${dll}:${function}" MATCHES "${allowed}")
      string(APPEND problems "\n  imports ${function} from ${dll}")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "${DLL}:${problems}")
endif()
message(STATUS "${DLL} exports exactly the four entry points at ordinals 1-4 and imports only [${imports}]")
