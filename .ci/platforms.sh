#!/usr/bin/env bash
# Platform stage of CI: the golden corpus with both compilers at -O0 and
# -O2, the Windows DLLs (64-bit and 32-bit: full suite under Wine), 32-bit
# x86 Linux (full suite, run in the host's 32-bit mode) and aarch64 Linux
# (full suite under QEMU).
# The installed-package test and the golden corpus at the default -O3 run
# in every native preset's suite before this.
set -euo pipefail
cd "$(dirname "$0")/.."

export DEBIAN_FRONTEND=noninteractive
# 32-bit Wine (wine32) runs the 32-bit DLL's tests; Debian ships it for i386.
dpkg --add-architecture i386
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 \
  wine wine64 wine32:i386 qemu-user g++-aarch64-linux-gnu g++-i686-linux-gnu \
  libc6-i386 lib32stdc++6 googletest pkgconf llvm >/dev/null

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"

step() { printf '\n--- %s ---\n' "$1"; }

# Only the corpus checker and the module are built here.
golden_build() {
  local compiler=$1 c_compiler=$2 level=$3
  local dir="build/golden-${compiler}-O${level}"
  step "golden corpus: ${compiler} -O${level}"
  cmake -S . -B "$dir" -G Ninja --fresh -DCMAKE_BUILD_TYPE= \
    -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_C_COMPILER="$c_compiler" \
    -DCMAKE_CXX_FLAGS="-O${level}" -DCMAKE_C_FLAGS="-O${level}" \
    -DBRIMVALE_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$dir" --target golden_corpus_test
  ctest --test-dir "$dir" -R '^golden_corpus$' --output-on-failure --no-tests=error
}
for level in 0 2; do
  golden_build g++ gcc "$level"
  golden_build clang++ clang "$level"
done

step "Windows x86-64: Brimvale.dll, its export table, the suite under Wine"
cmake --workflow --preset mingw64 --fresh

step "Windows x86-64: the installed layout"
prefix=build/mingw64-install
rm -rf "$prefix"
cmake --install build/mingw64 --prefix "$prefix" >/dev/null
for file in bin/Brimvale.dll lib/libBrimvale.dll.a lib/Brimvale.lib include/brimvale.h \
            lib/cmake/Brimvale/BrimvaleConfig.cmake lib/pkgconfig/brimvale.pc share/doc/brimvale/LICENSE; do
  test -f "$prefix/$file" || { echo "missing from the install: $file" >&2; exit 1; }
done
echo "installed: bin/Brimvale.dll, lib/libBrimvale.dll.a, lib/Brimvale.lib, the header, the package files and the licence"

step "Windows 32-bit x86: Brimvale.dll, its export table, the suite under 32-bit Wine"
cmake --workflow --preset mingw32 --fresh

step "32-bit x86 Linux: the suite, in 32-bit mode"
cmake --workflow --preset linux-i686 --fresh

step "aarch64 Linux: the suite under QEMU"
cmake --workflow --preset linux-aarch64 --fresh
