#!/usr/bin/env bash
# The Rust crate in rust/: installs Debian's cargo and pkg-config, builds the
# module unless given a build directory, and runs the crate's tests with
# Debian 12's toolchain twice, once linking the module through
# BRIMVALE_LIB_DIR and once through pkg-config on an installed copy. Then it
# builds and runs the host that rust/README.md describes, from its snippets.
#
#   bash .ci/rust.sh [build-dir]    (default: build/default if configured,
#                                     else a module-only build in build/module)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

if [[ "${CI:-}" == true || $EUID -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends cargo pkgconf cmake ninja-build g++ binutils >/dev/null
fi

if [[ $# -gt 0 ]]; then
  build=$1
elif [[ -f build/default/CMakeCache.txt ]]; then
  build=build/default
else
  # The module alone: GoogleTest and Python are the test suite's, not the crate's.
  build=build/module
  [[ -f $build/CMakeCache.txt ]] ||
    cmake --preset default -B "$build" -DBRIMVALE_BUILD_TESTS=OFF -DBRIMVALE_BUILD_EXAMPLES=OFF
fi
cmake --build "$build" --target Brimvale
build=$(realpath "$build")
module_dir=$(dirname "$(find "$build/src" -name libBrimvale.so -print -quit)")
[[ -f $module_dir/libBrimvale.so ]] || { echo "no libBrimvale.so under $build/src" >&2; exit 1; }

# Debian 12's toolchain, the one hosts there have: another cargo earlier on
# PATH (rustup's, say) would prove nothing about rustc 1.63. Its cargo runs
# whatever rustc comes first on PATH unless told.
if [[ -x /usr/bin/cargo && -x /usr/bin/rustc ]]; then
  cargo=/usr/bin/cargo
  export RUSTC=/usr/bin/rustc RUSTDOC=/usr/bin/rustdoc
else
  cargo=cargo
fi
echo "Rust: $("$cargo" --version), $("${RUSTC:-rustc}" --version)"

work=$build/rust-crate
rm -rf "$work"
mkdir -p "$work"

# The run path the crate's build script gave one of its test programs.
runpath() {
  readelf -d "$(find "$1/debug/deps" -name 'stated_cases-*' -type f -perm -u+x -print -quit)" |
    sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'
}

echo "--- cargo test, the module from BRIMVALE_LIB_DIR=$module_dir"
(cd rust && BRIMVALE_LIB_DIR=$module_dir CARGO_TARGET_DIR=$work/target-lib-dir "$cargo" test --offline)
[[ $(runpath "$work/target-lib-dir") == "$module_dir" ]] ||
  { echo "the tests were not linked to $module_dir" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
pc_dir=$(dirname "$(find "$prefix" -name brimvale.pc -print -quit)")
libdir=$(realpath "$(PKG_CONFIG_PATH=$pc_dir pkg-config --variable=libdir brimvale)")
echo "--- cargo test, the module through pkg-config from $pc_dir"
(cd rust && env -u BRIMVALE_LIB_DIR PKG_CONFIG_PATH="$pc_dir" CARGO_TARGET_DIR="$work/target-pkg-config" \
  "$cargo" test --offline)
[[ $(runpath "$work/target-pkg-config") == "$libdir" ]] ||
  { echo "the tests were not linked to the installed $libdir" >&2; exit 1; }

# --- The host of rust/README.md -------------------------------------------
snippet() {
  local text
  text=$(awk -v marker="<!-- checked: $1 -->" '
    index($0, marker) { armed = 1; next }
    armed && !inside && /^ *```/ { inside = 1; match($0, /^ */); indent = RLENGTH; next }
    inside && /^ *```/ { exit }
    inside { print substr($0, indent + 1) }' rust/README.md)
  [[ -n $text ]] || { echo "rust/README.md: no snippet '$1'" >&2; exit 1; }
  printf '%s\n' "$text"
}
# Laid out as the README's path dependency expects: the host beside the
# repository.
ln -s "$source_dir" "$work/brimvale"
host=$work/host
mkdir -p "$host/src"
printf '[package]\nname = "host"\nversion = "0.1.0"\nedition = "2021"\n\n' >"$host/Cargo.toml"
snippet rust-crate-manifest >>"$host/Cargo.toml"
snippet rust-crate-build-script >"$host/build.rs"
snippet rust-crate-main >"$host/src/main.rs"
cmp "$host/src/main.rs" rust/examples/quick_start.rs ||
  { echo "rust/README.md's host and rust/examples/quick_start.rs differ" >&2; exit 1; }
echo "--- the README's host, built with BRIMVALE_LIB_DIR and run without it"
(cd "$host" && BRIMVALE_LIB_DIR=$module_dir "$cargo" build --offline --quiet)
output=$(env -u BRIMVALE_LIB_DIR -u LD_LIBRARY_PATH "$host/target/debug/host")
expected=$'true\nfalse\nOk(true)\nErr(StripTooShort { vertices: 2 })'
[[ $output == "$expected" ]] || { printf 'the host printed:\n%s\nnot:\n%s\n' "$output" "$expected" >&2; exit 1; }
echo "Rust crate: tests through both link paths and the README's host passed"
