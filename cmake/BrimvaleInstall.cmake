# cmake --install: the header, the module (with its soname links on Linux,
# the DLL and its import libraries on Windows), a CMake package giving the
# imported target Brimvale::Brimvale, a pkg-config file and the licence.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(BRIMVALE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/Brimvale")

set_target_properties(Brimvale PROPERTIES PUBLIC_HEADER "${PROJECT_SOURCE_DIR}/include/brimvale.h")
target_include_directories(Brimvale INTERFACE "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")

install(TARGETS Brimvale EXPORT BrimvaleTargets
  RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
  PUBLIC_HEADER DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(EXPORT BrimvaleTargets
  NAMESPACE Brimvale::
  DESTINATION "${BRIMVALE_PACKAGE_DIR}")

configure_package_config_file(
  "${PROJECT_SOURCE_DIR}/cmake/BrimvaleConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/BrimvaleConfig.cmake"
  INSTALL_DESTINATION "${BRIMVALE_PACKAGE_DIR}")
# The four entry points are the whole ABI; a new major version may break it.
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/BrimvaleConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES
  "${PROJECT_BINARY_DIR}/BrimvaleConfig.cmake"
  "${PROJECT_BINARY_DIR}/BrimvaleConfigVersion.cmake"
  DESTINATION "${BRIMVALE_PACKAGE_DIR}")

# pkg-config paths relative to the .pc file, so that the prefix given to
# cmake --install (or a moved tree) needs no edit.
file(RELATIVE_PATH BRIMVALE_PC_TO_PREFIX
  "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" BRIMVALE_PC_TO_PREFIX "${BRIMVALE_PC_TO_PREFIX}")
configure_file("${PROJECT_SOURCE_DIR}/cmake/brimvale.pc.in"
  "${PROJECT_BINARY_DIR}/brimvale.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/brimvale.pc"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

install(FILES "${PROJECT_SOURCE_DIR}/LICENSE"
  DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/brimvale")

# MSVC links against Brimvale.lib, not MinGW's libBrimvale.dll.a: made from
# the same module-definition file, so it names the same four functions at
# the same ordinals.
if(WIN32)
  find_program(BRIMVALE_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
  if(NOT BRIMVALE_LLVM_DLLTOOL)
    message(FATAL_ERROR "llvm-dlltool not found: install the Debian package llvm "
      "(it makes Brimvale.lib, the import library MSVC hosts link)")
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(machine i386:x86-64)
  else()
    set(machine i386)
  endif()
  set(BRIMVALE_MSVC_IMPORT_LIBRARY "${PROJECT_BINARY_DIR}/Brimvale.lib")
  add_custom_command(OUTPUT "${BRIMVALE_MSVC_IMPORT_LIBRARY}"
    COMMAND "${BRIMVALE_LLVM_DLLTOOL}" -m ${machine} -D Brimvale.dll
            -d "${PROJECT_SOURCE_DIR}/src/brimvale.def" -l "${BRIMVALE_MSVC_IMPORT_LIBRARY}"
    DEPENDS "${PROJECT_SOURCE_DIR}/src/brimvale.def"
    COMMENT "Making Brimvale.lib, the import library for MSVC"
    VERBATIM)
  add_custom_target(brimvale_msvc_import_library ALL DEPENDS "${BRIMVALE_MSVC_IMPORT_LIBRARY}")
  install(FILES "${BRIMVALE_MSVC_IMPORT_LIBRARY}" DESTINATION "${CMAKE_INSTALL_LIBDIR}")
endif()
