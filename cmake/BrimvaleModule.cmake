# How the shared module is linked on each platform. Either way it exports
# exactly the four entry points and carries its own copy of the C++ runtime
# pieces the exception guard needs, so it depends on nothing beyond the
# system's C library.
function(brimvale_configure_module target)
  if(WIN32)
    brimvale_configure_dll(${target})
  else()
    brimvale_configure_shared_object(${target})
  endif()
endfunction()

# libBrimvale.so with a soname; a version script hides everything, the
# statically linked runtime included, but the four names.
function(brimvale_configure_shared_object target)
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    LINK_DEPENDS "${PROJECT_SOURCE_DIR}/src/brimvale.map")
  target_link_options(${target} PRIVATE
    "-Wl,--version-script=${PROJECT_SOURCE_DIR}/src/brimvale.map"
    -static-libstdc++
    -static-libgcc)
  # Clang links no sanitizer runtime into a shared object: the program that
  # loads it provides one, so a sanitized module has undefined symbols.
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

# Brimvale.dll (no "lib" prefix) with its import library libBrimvale.dll.a.
# The module-definition file fixes the names and ordinals; -static pulls the
# C++ runtime and the thread library in, and --exclude-libs keeps anything
# those archives mark for export out of the export table.
function(brimvale_configure_dll target)
  target_sources(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src/brimvale.def")
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
  target_link_options(${target} PRIVATE
    -static
    -Wl,--exclude-libs,ALL
    -Wl,--no-undefined)
endfunction()
