#!/usr/bin/env bash
# The Python package: installs Debian's Python and NumPy, builds the module
# unless given a build directory, installs the package without a package
# index into a virtual environment that sees Debian's packages, and runs its
# tests and quick-start example against the module just built.
#
#   bash .ci/python.sh [build-dir]    (default: build/default if configured,
#                                       else a module-only build in build/python)
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's interpreter: another python3 earlier on PATH may lack NumPy.
python=/usr/bin/python3
packages=(python3 python3-numpy python3-pytest python3-setuptools python3-pip python3-venv)

if [[ "${CI:-}" == true || $EUID -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
fi

if [[ $# -gt 0 ]]; then
  build=$1
elif [[ -f build/default/CMakeCache.txt ]]; then
  build=build/default
else
  build=build/python
  if [[ ! -f $build/CMakeCache.txt ]]; then
    if [[ "${CI:-}" == true || $EUID -eq 0 ]]; then
      apt-get install -y -qq --no-install-recommends cmake ninja-build g++ >/dev/null
    fi
    cmake --preset default -B "$build" -DBRIMVALE_BUILD_TESTS=OFF -DBRIMVALE_BUILD_EXAMPLES=OFF
  fi
fi
cmake --build "$build" --target Brimvale
module=$(find "$build" -name libBrimvale.so.1 -print -quit)
[[ -n $module ]] || { echo "no libBrimvale.so.1 under $build" >&2; exit 1; }
export BRIMVALE_LIBRARY=$PWD/$module

# The tree is left as it was: setuptools writes build/ and *.egg-info beside
# the sources it builds, so it builds a scratch copy, and no test writes
# bytecode into python/.
export PYTHONDONTWRITEBYTECODE=1
tree_before=$(git status --porcelain --ignored -- python 2>/dev/null || true)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r python "$scratch/python"

venv=$build/python-venv
rm -rf "$venv"
"$python" -m venv --system-site-packages "$venv"
"$venv/bin/pip" install --quiet --no-index --no-build-isolation "$scratch/python"

# From the repository root the source tree is not importable as `brimvale`,
# so this tests the installed copy.
"$venv/bin/python" - <<'PY'
import os, sys, brimvale
assert brimvale.__file__.startswith(sys.prefix), brimvale.__file__
print("brimvale from", os.path.dirname(brimvale.__file__), "on", brimvale.default_library().path)
PY
"$venv/bin/python" -m pytest -q -p no:cacheprovider python/tests
[[ $("$venv/bin/python" python/examples/quick_start.py) == $'True\nTrue' ]]
tree_after=$(git status --porcelain --ignored -- python 2>/dev/null || true)
[[ $tree_after == "$tree_before" ]] ||
  { echo "python/ changed while installing and testing:"; diff <(echo "$tree_before") <(echo "$tree_after"); exit 1; } >&2
echo "Python package: tests and quick-start example passed"
