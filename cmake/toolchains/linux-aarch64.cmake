# aarch64 Linux; tests run under QEMU user mode. GCC contracts a*b+c into
# fused multiply-adds by default here; the library's own flags forbid it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BRIMVALE_TARGET_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${BRIMVALE_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${BRIMVALE_TARGET_TRIPLE}-g++)
include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")

set(CMAKE_CROSSCOMPILING_EMULATOR
  "/bin/sh;${CMAKE_CURRENT_LIST_DIR}/run-proven.sh;qemu-aarch64;-L;${CMAKE_FIND_ROOT_PATH}")
