# 32-bit x86 Linux. The library's own flags select SSE2 arithmetic for this
# processor (no x87 excess precision).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BRIMVALE_TARGET_TRIPLE i686-linux-gnu)
set(CMAKE_C_COMPILER ${BRIMVALE_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${BRIMVALE_TARGET_TRIPLE}-g++)
include("${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake")
# Debian's i386 packages (multiarch: /usr/lib/i386-linux-gnu, such as
# libbenchmark-dev:i386 for the benchmarks) and the headers every
# architecture shares (Eigen) are the target's too.
list(APPEND CMAKE_FIND_ROOT_PATH /)

# An x86-64 host runs the tests itself, in 32-bit mode, on the real CPU
# (needs the 32-bit runtime: libc6-i386, lib32stdc++6). Debian 12's
# qemu-i386 cannot: a program that starts a thread spins forever, and so
# does a forked child that takes a fault. Elsewhere QEMU is the only way.
if(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(CMAKE_CROSSCOMPILING_EMULATOR "/bin/sh;${CMAKE_CURRENT_LIST_DIR}/run-proven.sh")
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR
    "/bin/sh;${CMAKE_CURRENT_LIST_DIR}/run-proven.sh;qemu-i386;-L;${CMAKE_FIND_ROOT_PATH}")
endif()
