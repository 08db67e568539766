# Shared by the MinGW-w64 toolchain files; BRIMVALE_MINGW_TRIPLE names the
# target. The -posix compilers are the ones whose C++ runtime has threads,
# which GoogleTest and the thread tests need.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${BRIMVALE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRIMVALE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BRIMVALE_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${BRIMVALE_MINGW_TRIPLE}-objdump)

# Test programs carry their own C++ runtime, so they run under Wine without
# any MinGW DLL on the path.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")

