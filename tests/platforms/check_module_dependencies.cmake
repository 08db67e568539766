# Fails unless the built ELF module loads on any Linux a host runs: it needs
# no library beyond the C library (and its math library, for <fenv.h> on
# some processors), imports nothing but the few C library functions listed
# here (no allocation, I/O, locking or threads), requires no glibc symbol
# version newer than 2.17, runs no code on load or unload, keeps no writable
# data outside RELRO, and is linked with full RELRO and BIND_NOW, so that
# the slots the loader fills (the ifunc slots among them) are read-only
# after.
# Run as: cmake -DREADELF=readelf -DMODULE=path -P check_module_dependencies.cmake
function(read_elf option out)
  execute_process(COMMAND "${READELF}" -W ${option} "${MODULE}"
    OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READELF} ${option} failed on ${MODULE}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
read_elf(--dynamic dynamic)
read_elf(--dyn-syms symbols)
read_elf(--version-info versions)
read_elf(--section-headers sections)
read_elf(--program-headers segments)

set(problems "")

# Libraries needed.
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" needed "${dynamic}")
list(TRANSFORM needed REPLACE "^.*\\[(.+)\\]$" "\\1")
foreach(library IN LISTS needed)
  if(NOT library MATCHES "^lib[cm]\\.so\\.[0-9]+$")
    string(APPEND problems "\n  needs ${library}")
  endif()
endforeach()

# Functions imported: what the compiler may call for a copy, and the <fenv.h>
# calls of the trap guard. Add a name only when the library's own code
# calls it.
set(allowed "^(memcpy|memmove|memset|fegetexcept|feholdexcept|fesetenv|fetestexcept)$")
string(REGEX MATCHALL "[^\n]+ UND [^\n]+" undefined "${symbols}")
set(imports "")
foreach(line IN LISTS undefined)
  string(REGEX REPLACE "^.* UND ([^ @]+).*$" "\\1" name "${line}")
  list(APPEND imports "${name}")
  if(NOT name MATCHES "${allowed}")
    string(APPEND problems "\n  imports ${name}")
  endif()
endforeach()

# The newest glibc symbol version required.
string(REGEX MATCHALL "GLIBC_[0-9]+\\.[0-9]+(\\.[0-9]+)?" glibc_versions "${versions}")
set(newest "none")
foreach(version IN LISTS glibc_versions)
  string(REPLACE "GLIBC_" "" number "${version}")
  if(newest STREQUAL "none" OR number VERSION_GREATER newest)
    set(newest "${number}")
  endif()
endforeach()
if(NOT newest STREQUAL "none" AND newest VERSION_GREATER 2.17)
  string(APPEND problems "\n  requires GLIBC_${newest}, newer than GLIBC_2.17")
endif()

# Full RELRO: a GNU_RELRO segment, and every slot bound at load time.
if(NOT segments MATCHES "GNU_RELRO +0x[0-9a-f]+ 0x([0-9a-f]+) 0x[0-9a-f]+ 0x[0-9a-f]+ 0x([0-9a-f]+)")
  string(APPEND problems "\n  has no GNU_RELRO segment")
  set(relro_begin 0)
  set(relro_end 0)
else()
  math(EXPR relro_begin "0x${CMAKE_MATCH_1}")
  math(EXPR relro_end "0x${CMAKE_MATCH_1} + 0x${CMAKE_MATCH_2}")
endif()
if(NOT dynamic MATCHES "BIND_NOW" AND NOT dynamic MATCHES "Flags:[^\n]* NOW")
  string(APPEND problems "\n  is not linked with BIND_NOW")
endif()

# Code the loader runs when it loads or unloads the module: none of the
# library's, and no C start-up code either.
foreach(entry INIT FINI INIT_ARRAY FINI_ARRAY PREINIT_ARRAY)
  if(dynamic MATCHES "\\(${entry}\\)")
    string(APPEND problems "\n  has a ${entry} entry: code that runs on load or unload")
  endif()
endforeach()

# Writable sections: within RELRO only.
set(writable_bytes 0)
set(writable_sections "")
# Brackets would keep CMake from splitting the lines into a list.
string(REGEX REPLACE "[][]" " " sections "${sections}")
string(REGEX MATCHALL "[^\n]+" section_lines "${sections}")
foreach(line IN LISTS section_lines)
  if(NOT line MATCHES "^ +[0-9]+ +([^ ]+) +[A-Z_]+ +([0-9a-f]+) [0-9a-f]+ ([0-9a-f]+) [0-9a-f]+ +([A-Z]*)")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(flags "${CMAKE_MATCH_4}")
  math(EXPR begin "0x${CMAKE_MATCH_2}")
  math(EXPR size "0x${CMAKE_MATCH_3}")
  math(EXPR end "${begin} + ${size}")
  if(NOT flags MATCHES "W" OR NOT flags MATCHES "A" OR size EQUAL 0)
    continue()
  endif()
  if(begin GREATER_EQUAL relro_begin AND end LESS_EQUAL relro_end)
    continue()
  endif()
  math(EXPR writable_bytes "${writable_bytes} + ${size}")
  list(APPEND writable_sections "${name} (${size} bytes)")
endforeach()
if(writable_bytes GREATER 0)
  string(APPEND problems "\n  has ${writable_bytes} bytes of writable data outside RELRO: ${writable_sections}")
endif()

if(problems)
  message(FATAL_ERROR "${MODULE}:${problems}")
endif()
message(STATUS "${MODULE}: needs [${needed}], imports [${imports}], newest glibc version ${newest}, "
  "full RELRO, ${writable_bytes} writable bytes outside it (${writable_sections})")
