# Fails unless each named entry point of the built module reaches, through
# direct calls and tail calls, a function whose symbol matches the pattern
# given for it: the build binds the kernel it should, by the machine code
# itself rather than by what the sources meant.
# Run as: cmake -DOBJDUMP=objdump -DMODULE=path
#   "-DREACHES=EntryPoint=regex;EntryPoint=regex" -P check_entry_points_reach.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${MODULE}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT listing MATCHES "\t[a-z]")
  message(FATAL_ERROR "${OBJDUMP} -d failed on ${MODULE}")
endif()
# The functions' bodies run from a "<symbol>:" line to the blank line after.
string(REPLACE ";" "," listing "${listing}")
string(REGEX MATCHALL "\n[0-9a-f]+ <[^>\n]+>:\n([^\n]+\n)*" functions "${listing}")

# The symbols that `caller` calls or branches to, other than itself.
function(callees caller out)
  set(found "")
  foreach(function IN LISTS functions)
    if(function MATCHES "^\n[0-9a-f]+ <([^>\n]+)>:")
      if(CMAKE_MATCH_1 STREQUAL caller)
        string(REGEX MATCHALL "\t(bl|b|b\\.[a-z]+|cbn?z|tbn?z|call|jmp)\t[^\n<]*<[^>+\n]+>" branches "${function}")
        foreach(branch IN LISTS branches)
          string(REGEX REPLACE ".*<([^>+\n]+)>$" "\\1" target "${branch}")
          if(NOT target STREQUAL caller)
            list(APPEND found "${target}")
          endif()
        endforeach()
        break()
      endif()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

foreach(requirement IN LISTS REACHES)
  string(REGEX REPLACE "=.*" "" entry "${requirement}")
  string(REGEX REPLACE "^[^=]*=" "" pattern "${requirement}")
  # Breadth first, a few calls deep: entry point, query, scan, block loop.
  set(reached "${entry}")
  set(frontier "${entry}")
  foreach(depth RANGE 1 5)
    set(next "")
    foreach(caller IN LISTS frontier)
      callees("${caller}" found)
      foreach(target IN LISTS found)
        if(NOT target IN_LIST reached)
          list(APPEND reached "${target}")
          list(APPEND next "${target}")
        endif()
      endforeach()
    endforeach()
    set(frontier "${next}")
  endforeach()
  set(matching "${reached}")
  list(FILTER matching INCLUDE REGEX "${pattern}")
  if(NOT matching)
    list(JOIN reached "\n  " reached)
    message(FATAL_ERROR "${entry} reaches nothing matching ${pattern}; it reaches:\n  ${reached}")
  endif()
  list(GET matching 0 first)
  message(STATUS "${entry} reaches ${first}")
endforeach()
