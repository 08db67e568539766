# Fails unless the MSVC import library Brimvale.lib imports exactly the four
# entry points from Brimvale.dll, each by its plain name with the DLL's
# ordinal (1 to 4) as its hint, for the right machine. On 32-bit x86 the
# symbol carries C's leading underscore and the name type says to drop it
# for the name looked up in the DLL.
# Run as: cmake -DLIBRARY=Brimvale.lib -DMACHINE=8664|014c -P check_import_library.cmake
#
# Each function is one archive member holding a short import header:
#   00 00 ff ff, version (2), machine (2), time stamp (4), size of data (4),
#   ordinal or hint (2), type bits (2), then the symbol name and the DLL name,
#   each ending in a zero byte. All numbers are little-endian.
cmake_policy(VERSION 3.25)
file(READ "${LIBRARY}" hex HEX)
string(SUBSTRING "${MACHINE}" 2 2 machine_low)
string(SUBSTRING "${MACHINE}" 0 2 machine_high)
set(signature "0000ffff0000${machine_low}${machine_high}")

# Reads a zero-terminated string at hex offset `at`; sets `text` and `end`.
function(read_string at)
  set(text "")
  while(TRUE)
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR at "${at} + 2")
    if(byte STREQUAL "00" OR byte STREQUAL "")
      break()
    endif()
    math(EXPR code "0x${byte}")
    string(ASCII ${code} char)
    string(APPEND text "${char}")
  endwhile()
  set(text "${text}" PARENT_SCOPE)
  set(end ${at} PARENT_SCOPE)
endfunction()

set(imports "")
set(position 0)
string(LENGTH "${hex}" length)
while(position LESS length)
  string(SUBSTRING "${hex}" ${position} -1 rest)
  string(FIND "${rest}" "${signature}" found)
  if(found EQUAL -1)
    break()
  endif()
  math(EXPR header "${position} + ${found}")
  math(EXPR position "${header} + 2")
  math(EXPR odd "${header} % 2")
  if(odd)
    continue()   # the pattern straddled two bytes
  endif()
  math(EXPR hint_at "${header} + 32")
  string(SUBSTRING "${hex}" ${hint_at} 4 hint_bytes)
  string(SUBSTRING "${hint_bytes}" 2 2 high)
  string(SUBSTRING "${hint_bytes}" 0 2 low)
  math(EXPR ordinal "0x${high}${low}")
  math(EXPR type_at "${header} + 36")
  string(SUBSTRING "${hex}" ${type_at} 2 type_low)
  math(EXPR name_type "(0x${type_low} >> 2) & 7")
  math(EXPR name_at "${header} + 40")
  read_string(${name_at})
  if(name_type EQUAL 1)       # the symbol name as it is
    set(name "${text}")
  elseif(name_type EQUAL 2)   # without its leading ?, @ or _
    string(REGEX REPLACE "^[?@_]" "" name "${text}")
  else()
    set(name "${text}(name type ${name_type})")
  endif()
  read_string(${end})
  list(APPEND imports "${name}:${ordinal}:${text}")
endwhile()

list(SORT imports)
set(expected
  CheckTriPointArrayCollision:4:Brimvale.dll
  CheckTriPointCollision:2:Brimvale.dll
  CheckTriTriArrayCollision:3:Brimvale.dll
  CheckTriTriCollision:1:Brimvale.dll)
if(NOT imports STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} imports [${imports}] (name:ordinal:DLL) for machine ${MACHINE},"
    " expected exactly [${expected}]")
endif()
message(STATUS "${LIBRARY}: the four entry points from Brimvale.dll at ordinals 1-4")
