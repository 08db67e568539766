#!/usr/bin/env bash
# Debian packages stage of CI: builds the source package and the binary
# packages from a copy of this checkout with dpkg-buildpackage, fails on any
# lintian error, and checks that the build and debian/rules clean leave the
# copy as it was. Then it installs the three packages into a new minimal
# Debian 12 root (the one .ci/fresh-machine.sh bootstraps) with nothing else
# but their dependencies, a C compiler and pkg-config, and there builds and
# runs the example host with pkg-config and asks the Python package a
# question. Run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

work=$source_dir/build/debian
root=$work/root

step() { printf '\n--- %s (%ss) ---\n' "$1" "$SECONDS"; }

step "build dependencies"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# debian/control's Build-Depends (the test ones too), build-essential, which
# dpkg-buildpackage requires besides, lintian, and what the copy and the
# root are made with.
apt-get install -y -qq --no-install-recommends \
  build-essential debhelper dh-python pybuild-plugin-pyproject python3-all \
  python3-setuptools python3-numpy python3-pytest cmake ninja-build \
  lintian git xz-utils debootstrap >/dev/null

# --- A new work directory, its root's mounts undone on every way out ------
source .ci/fresh-root.sh
empty_root
rm -rf --one-file-system "$work"
mkdir -p "$work"

# --- The source package --------------------------------------------------
# The checkout as committed plus uncommitted changes to tracked files, as a
# git tree; the upstream tarball is the same tree without debian/, so the
# source package carries no change outside debian/.
tree=$(git stash create)
tree=${tree:-HEAD}
source=$(git show "$tree:debian/changelog" | dpkg-parsechangelog -l - -S Source)
version=$(git show "$tree:debian/changelog" | dpkg-parsechangelog -l - -S Version)
upstream=${version%-*}
package_dir=$work/$source-$upstream

step "copy of the tree: $source $version"
git archive --prefix="$source-$upstream/" "$tree" -- . ':(exclude)debian' |
  xz -T0 >"$work/${source}_$upstream.orig.tar.xz"
git archive --prefix="$source-$upstream/" "$tree" | tar -C "$work" -xf -
# A record of the copy as extracted, to see what the build leaves behind.
git -C "$package_dir" init -q
git -C "$package_dir" add -A
git -C "$package_dir" -c user.name=ci -c user.email=ci@localhost commit -q -m copy

# Debian's own tools with a plain environment: another python3 earlier on
# PATH (pyenv, say) must not stand in for Debian's in pybuild.
debian_env() {
  env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

step "dpkg-buildpackage -us -uc"
(cd "$package_dir" && debian_env dpkg-buildpackage -us -uc) >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; exit 1; }
# What the package build checked: the built module, and the Python package's tests.
grep -E '^obj-[^ ]*/libBrimvale\.so\.1|^=+ [0-9]+ passed' "$work/build.log"

step "debian/rules clean leaves the tree as it was"
(cd "$package_dir" && debian_env debian/rules clean) >>"$work/build.log" 2>&1
left=$(git -C "$package_dir" status --porcelain --ignored)
if [ -n "$left" ]; then
  printf 'the package build left the tree changed:\n%s\n' "$left" >&2
  exit 1
fi

changes=$work/${source}_${version}_$(dpkg --print-architecture).changes
step "lintian $(basename "$changes")"
debian_env lintian --fail-on error --display-info --show-overrides "$changes"

mapfile -t debs < <(cd "$work" && ls libbrimvale1_*.deb libbrimvale-dev_*.deb python3-brimvale_*.deb)
[ "${#debs[@]}" -eq 3 ] || { echo "expected three packages, found: ${debs[*]}" >&2; exit 1; }
printf 'package: %s\n' "${debs[@]}"

# --- The packages on a fresh Debian 12 root ------------------------------
base_tarball=$source_dir/build/fresh-machine/minbase-bookworm.tar
[ -f "$base_tarball" ] || { step "bootstrapping the minbase root"; bash .ci/fresh-machine.sh --base-only; }

step "unpacking the minbase root"
mkdir -p "$root"
tar -C "$root" -xf "$base_tarball"
mount_into_root
mkdir -p "$root/tmp/debs"
(cd "$work" && cp "${debs[@]}" "$root/tmp/debs/")

step "apt-get install the three packages, gcc, libc6-dev, pkgconf"
# gcc only recommends the C library's headers, so they are named here. No
# pseudo-terminal for dpkg: the root has no /dev/pts.
in_root "apt-get update -qq && apt-get install -y -qq --no-install-recommends -o Dpkg::Use-Pty=0 \
  $(printf '/tmp/debs/%s ' "${debs[@]}") gcc libc6-dev pkgconf >/dev/null"

step "the example host, built with pkg-config"
in_root 'cd /root && cc -Wall -Wextra -Werror /usr/share/doc/libbrimvale-dev/examples/example_host.c \
  $(pkg-config --cflags --libs brimvale) -o example_host'
output=$(in_root '/root/example_host')
printf '%s\n' "$output"
# The answers the example's own text states, in its order.
answers=$(printf '%s\n' "$output" | awk '$NF == "yes" || $NF == "no" { printf "%s ", $NF }')
expected="yes no yes no yes no yes no yes no yes no "
[ "$answers" = "$expected" ] ||
  { printf 'example host answered "%s", expected "%s"\n' "$answers" "$expected" >&2; exit 1; }
grep -q '^Loaded libBrimvale\.so\.1;' <<<"$output" ||
  { echo "the example host did not load libBrimvale.so.1 by its soname" >&2; exit 1; }

step "python3 -c 'import brimvale; ...'"
answer=$(in_root "python3 -c 'import brimvale; \
print(brimvale.tri_point([(0, 2, 0), (1, 2, 0), (0, 2, 1)], (5, 2, -7)), brimvale.default_library().path)'")
echo "$answer"
# On the plane y = 2, and found by the system loader under its soname.
[ "$answer" = "True libBrimvale.so.1" ] ||
  { echo "expected \"True libBrimvale.so.1\" from the Python package" >&2; exit 1; }

step "done: the Debian packages build, pass lintian and answer on a fresh Debian 12 root"
remove_root
