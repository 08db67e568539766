# Windows x86-64 with MinGW-w64; tests run under 64-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BRIMVALE_MINGW_TRIPLE x86_64-w64-mingw32)
set(BRIMVALE_TARGET_TRIPLE ${BRIMVALE_MINGW_TRIPLE})
include("${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake")

# Wine gets a prefix of its own inside the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR
  "/bin/sh;${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wine-prefix")
