# Windows 32-bit x86 with MinGW-w64; tests run under Wine, which needs its
# 32-bit half for them (Debian: dpkg --add-architecture i386, then wine32).
# 64-bit Wine alone "runs" a 32-bit program by doing nothing and exiting 0,
# which run-proven.sh refuses.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BRIMVALE_MINGW_TRIPLE i686-w64-mingw32)
set(BRIMVALE_TARGET_TRIPLE ${BRIMVALE_MINGW_TRIPLE})
include("${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake")

# Wine gets a prefix of its own inside the build tree.
set(CMAKE_CROSSCOMPILING_EMULATOR
  "/bin/sh;${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wine-prefix")
