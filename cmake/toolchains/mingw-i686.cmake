# Windows 32-bit x86 with MinGW-w64. The programs are built but not run:
# that needs 32-bit Wine, which is not installed, and 64-bit Wine silently
# "runs" a 32-bit program by doing nothing. No emulator is set, so only the
# tests that inspect the built files are registered.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BRIMVALE_MINGW_TRIPLE i686-w64-mingw32)
set(BRIMVALE_TARGET_TRIPLE ${BRIMVALE_MINGW_TRIPLE})
include("${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake")
