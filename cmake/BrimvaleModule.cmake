# How the shared module is linked on each platform. Either way it exports
# exactly the four entry points and depends on nothing beyond the system's C
# library (on Linux, its math library too where <fenv.h> lives there).
function(brimvale_configure_module target)
  if(WIN32)
    brimvale_configure_dll(${target})
  else()
    brimvale_configure_shared_object(${target})
  endif()
endfunction()

# libBrimvale.so with a soname; a version script hides everything but the
# four names. Full RELRO: the loader binds every slot, the ifunc slots
# included, at load time, and then makes them read-only.
function(brimvale_configure_shared_object target)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS "${PROJECT_SOURCE_DIR}/src/brimvale.map")
  target_link_options(${target} PRIVATE
    "-Wl,--version-script=${PROJECT_SOURCE_DIR}/src/brimvale.map"
    -Wl,-z,relro -Wl,-z,now)
  # No C start-up files: the module has no constructors or destructors, and
  # they would only bring weak references into the C library
  # (__cxa_finalize among them), for which Clang's driver makes libc.so.6 a
  # needed library. Only what the library's own code calls is linked, and
  # only if it does (--as-needed): feholdexcept and friends from libm, on
  # processors whose traps it reads through <fenv.h> (x86 reads MXCSR); a
  # copy the compiler may call from libc; libgcc's arithmetic helpers.
  target_link_options(${target} PRIVATE -nostartfiles -Wl,--as-needed)
  target_link_libraries(${target} PRIVATE m)
  # Clang links no sanitizer runtime into a shared object: the program that
  # loads it provides one, so a sanitized module has undefined symbols, and
  # keeps the compiler's default libraries, which bring the runtime's own.
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    target_link_options(${target} PRIVATE -nodefaultlibs -Wl,--no-undefined)
    target_link_libraries(${target} PRIVATE c gcc)
  endif()
endfunction()

# Brimvale.dll (no "lib" prefix) with its import library libBrimvale.dll.a.
# The module-definition file fixes the names and ordinals. No C runtime
# start-up code and no default libraries: the DLL imports only what its own
# code calls (libgcc only supplies the stack probe for large frames).
function(brimvale_configure_dll target)
  configure_file("${PROJECT_SOURCE_DIR}/src/brimvale.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/brimvale.rc" @ONLY)
  target_sources(${target} PRIVATE
    "${PROJECT_SOURCE_DIR}/src/brimvale.def"
    "${PROJECT_SOURCE_DIR}/src/dll_entry.c"
    "${CMAKE_CURRENT_BINARY_DIR}/brimvale.rc")
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  # A stdcall name carries its decoration on 32-bit x86.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(entry _BrimvaleDllEntry@12)
  else()
    set(entry BrimvaleDllEntry)
  endif()
  target_link_options(${target} PRIVATE
    -nostartfiles -nodefaultlibs "-Wl,-e,${entry}"
    -Wl,--exclude-libs,ALL
    -Wl,--no-undefined)
  target_link_libraries(${target} PRIVATE gcc kernel32)
endfunction()
