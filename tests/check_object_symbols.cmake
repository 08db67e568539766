# Fails if any of the given object files defines a symbol of the given nm
# kinds, or (with READELF) a COMDAT group.
# Run as: cmake -DNM=nm "-DKINDS=bBdD" "-DWHAT=writable data" [-DREADELF=readelf]
#               "-DOBJECTS=a.o;b.o" -P check_object_symbols.cmake
set(found "")
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND "${NM}" --defined-only "${object}"
    OUTPUT_VARIABLE table RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  string(REGEX MATCHALL "[^\n]* [${KINDS}] [^\n]*" symbols "${table}")
  foreach(symbol IN LISTS symbols)
    # COFF objects list their sections (.bss, .data, .gcc_except_table...)
    # as symbols too; those are not variables.
    if(NOT symbol MATCHES " [bBdD] \\.[^ ]*$")
      list(APPEND found "${object}: ${symbol}")
    endif()
  endforeach()
  if(READELF)
    execute_process(COMMAND "${READELF}" -g -W "${object}" OUTPUT_VARIABLE groups)
    string(REGEX MATCHALL "COMDAT group section [^\n]*" comdat "${groups}")
    foreach(group IN LISTS comdat)
      # 32-bit x86 position-independent code: the compiler's own two-
      # instruction thunks, the same in every instruction set.
      if(NOT group MATCHES "\\[__x86\\.get_pc_thunk\\.[a-z]+\\]")
        list(APPEND found "${object}: ${group}")
      endif()
    endforeach()
  endif()
endforeach()
list(LENGTH OBJECTS count)
if(found)
  list(JOIN found "\n" report)
  message(FATAL_ERROR "${WHAT} in the objects:\n${report}")
endif()
message(STATUS "no ${WHAT} in ${count} objects")
