#!/usr/bin/env bash
# Wheels stage of CI: module-only builds of the default, linux-aarch64 and
# mingw64 presets; the three wheels carrying those modules and the pure
# sdist, built with Debian's Python and no package index
# (python/build_dist.py); their tags and contents checked (.ci/check_dist.py);
# then the x86-64 wheel installed into a venv on a fresh Debian 12 root, where
# no other copy of the module exists and BRIMVALE_LIBRARY is unset, and the
# package's tests and quick-start example run there against the module the
# wheel carries. The fresh root is the minbase tarball .ci/fresh-machine.sh
# keeps; that stage runs first if there is none yet. Run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
python=/usr/bin/python3
export PYTHONDONTWRITEBYTECODE=1

step() { printf '\n--- %s (%ss) ---\n' "$1" "$SECONDS"; }

# Another process may hold apt's locks for a while: wait for them.
apt_get() {
  local try
  for try in 1 2 3 4 5 6; do
    apt-get -o DPkg::Lock::Timeout=600 "$@" && return
    echo "apt-get $1 failed (try $try); retrying in 30 s" >&2
    sleep 30
  done
  return 1
}

export DEBIAN_FRONTEND=noninteractive
step "apt-get install: the compilers, Debian's Python with setuptools, wheel and pip"
apt_get update -qq
apt_get install -y -qq --no-install-recommends \
  cmake ninja-build g++ binutils python3 python3-setuptools python3-wheel python3-pip \
  g++-aarch64-linux-gnu binutils-aarch64-linux-gnu g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
  debootstrap git tar >/dev/null

tree_before=$(git status --porcelain --ignored -- . ':!build')
work=$source_dir/build/wheels
dist=$work/dist

# --- The three modules ----------------------------------------------------
module_build() {
  local preset=$1 dir=$work/$2
  step "module-only build: cmake --preset $preset"
  cmake --preset "$preset" -B "$dir" -DBRIMVALE_BUILD_TESTS=OFF -DBRIMVALE_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$dir" --target Brimvale
}
module_build default linux-x86_64
module_build linux-aarch64 linux-aarch64
module_build mingw64 win-amd64
x86_64_module=$work/linux-x86_64/src/libBrimvale.so.1
aarch64_module=$work/linux-aarch64/src/libBrimvale.so.1
windows_module=$work/win-amd64/src/Brimvale.dll

# --- Wheels and sdist ------------------------------------------------------
step "wheels and sdist"
rm -rf "$dist"
"$python" python/build_dist.py "$dist" wheel "$x86_64_module" --readelf readelf
"$python" python/build_dist.py "$dist" wheel "$aarch64_module" --readelf aarch64-linux-gnu-readelf
"$python" python/build_dist.py "$dist" wheel "$windows_module" --objdump x86_64-w64-mingw32-objdump
"$python" python/build_dist.py "$dist" sdist

step "tags and contents"
"$python" .ci/check_dist.py "$dist" manylinux2014_x86_64="$x86_64_module" \
  manylinux2014_aarch64="$aarch64_module" win_amd64="$windows_module"

# --- The x86-64 wheel on a fresh Debian 12 root ----------------------------
base_tarball=$source_dir/build/fresh-machine/minbase-bookworm.tar
if [ ! -f "$base_tarball" ]; then
  step "no minbase root kept yet: .ci/fresh-machine.sh bootstraps one"
  bash .ci/fresh-machine.sh --base-only
fi

root=$work/root
source .ci/fresh-root.sh
empty_root
step "unpacking the minbase root"
tar -C "$root" -xf "$base_tarball"
mount_into_root

step "fresh root: apt-get install python3 python3-numpy python3-pytest python3-venv"
in_root PYTHONDONTWRITEBYTECODE=1 "apt-get -o DPkg::Lock::Timeout=600 update -qq &&
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    python3 python3-numpy python3-pytest python3-venv >/dev/null"

# The wheel and the tests only: no source of the package, no module beside them.
trial=$root/root/trial
mkdir -p "$trial"
wheel=$(cd "$dist" && echo brimvale-*-py3-none-manylinux2014_x86_64.whl)
cp "$dist/$wheel" "$trial/"
cp -r python/tests "$trial/tests"
cp python/examples/quick_start.py "$trial/"

step "fresh root: venv, pip install --no-index $wheel"
in_root PYTHONDONTWRITEBYTECODE=1 "cd /root/trial && python3 -m venv --system-site-packages venv &&
  venv/bin/pip install --quiet --no-index ./$wheel"

step "fresh root: the package's tests against the module the wheel carries"
in_root PYTHONDONTWRITEBYTECODE=1 '
  cd /root/trial
  [ -z "${BRIMVALE_LIBRARY:-}" ]
  # No copy the system loader could find: the only one is the wheel'"'"'s.
  others=$(find / -xdev -name "libBrimvale*" -not -path "/root/trial/venv/*")
  [ -z "$others" ] || { echo "other copies of the module: $others" >&2; exit 1; }
  venv/bin/python -c "
import os, sys, brimvale
loaded = brimvale.default_library().path
carried = os.path.join(os.path.dirname(brimvale.__file__), \"libBrimvale.so.1\")
assert loaded == carried and loaded.startswith(sys.prefix + os.sep), loaded
print(\"brimvale\", brimvale.__version__, \"on\", loaded)"
  venv/bin/python -m pytest -q -p no:cacheprovider tests
  [ "$(venv/bin/python quick_start.py)" = "$(printf "True\nTrue")" ]
  echo "quick-start example: True, True"'

remove_root

tree_after=$(git status --porcelain --ignored -- . ':!build')
[[ $tree_after == "$tree_before" ]] ||
  { echo "the source tree changed:"; diff <(echo "$tree_before") <(echo "$tree_after"); exit 1; } >&2
step "done: $(cd "$dist" && echo *)"
