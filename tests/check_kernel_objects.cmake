# Fails if a kernel's object defines a weak symbol or a COMDAT group: any
# inline function with vague linkage (std::fabs, std::min<long>, ...) that a
# kernel's file emits is encoded for its instruction set, and the linker may
# keep that copy for baseline code too, which then faults on an older CPU.
# Run as: cmake -DNM=nm [-DREADELF=readelf] "-DOBJECTS=a.o;b.o" -P check_kernel_objects.cmake
set(found "")
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND "${NM}" --defined-only "${object}"
    OUTPUT_VARIABLE table RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${object}")
  endif()
  # W/w: weak, V/v: weak object, u: unique global.
  string(REGEX MATCHALL "[^\n]* [VvWwu] [^\n]*" weak "${table}")
  foreach(symbol IN LISTS weak)
    list(APPEND found "${object}: weak ${symbol}")
  endforeach()
  if(READELF)
    execute_process(COMMAND "${READELF}" -g -W "${object}" OUTPUT_VARIABLE groups)
    string(REGEX MATCHALL "COMDAT group section [^\n]*" comdat "${groups}")
    foreach(group IN LISTS comdat)
      list(APPEND found "${object}: ${group}")
    endforeach()
  endif()
endforeach()
if(found)
  list(JOIN found "\n" report)
  message(FATAL_ERROR "kernel objects define symbols the linker may share with other code:\n${report}")
endif()
list(LENGTH OBJECTS count)
message(STATUS "no weak symbol or COMDAT group in ${count} kernel objects")
