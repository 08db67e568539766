# Fails if any of the library's own object files defines writable data (a
# global or static variable): the library keeps no state of its own.
# Run as: cmake -DNM=nm "-DOBJECTS=a.o;b.o" -P check_no_mutable_data.cmake
set(found "")
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND "${NM}" --defined-only "${object}"
    OUTPUT_VARIABLE table RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  # b/B: zero-initialised, d/D: initialised, g/G and s/S: small data.
  string(REGEX MATCHALL "[^\n]* [bBdDgGsS] [^\n]*" writable "${table}")
  foreach(symbol IN LISTS writable)
    # COFF objects list their sections (.bss, .data, .gcc_except_table...)
    # as symbols too; those are not variables.
    if(NOT symbol MATCHES " [bBdD] \\.[^ ]*$")
      list(APPEND found "${object}: ${symbol}")
    endif()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n" report)
  message(FATAL_ERROR "the library's objects define writable data:\n${report}")
endif()
message(STATUS "no writable data in the library's objects")
