# 32-bit x86 Linux; tests run under QEMU user mode. The library's own flags
# select SSE2 arithmetic for this processor (no x87 excess precision).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BRIMVALE_TARGET_TRIPLE i686-linux-gnu)
set(CMAKE_C_COMPILER ${BRIMVALE_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${BRIMVALE_TARGET_TRIPLE}-g++)
include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")

set(CMAKE_CROSSCOMPILING_EMULATOR
  "/bin/sh;${CMAKE_CURRENT_LIST_DIR}/run-proven.sh;qemu-i386;-L;${CMAKE_FIND_ROOT_PATH}")
