#!/usr/bin/env bash
# Fresh-machine stage of CI: bootstraps a new, minimal Debian 12 root,
# installs in it exactly the packages the README's set-up names, clones this
# checkout's HEAD into it with the root's own git, and runs the README's two
# set-up commands there. Whatever the README's list lacks, this stage lacks
# too, so it fails where a new user would. Run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

work=$source_dir/build/fresh-machine
root=$work/root
# The bootstrapped root, kept for later runs of this stage in the same tree.
base_tarball=$work/minbase-bookworm.tar
# With --base-only, only make sure that tarball is there, for the stages that
# start from the same root (.ci/debian.sh), and stop.
base_only=false
[ "${1:-}" != --base-only ] || base_only=true
if $base_only && [ -f "$base_tarball" ]; then exit 0; fi

command -v debootstrap >/dev/null ||
  { echo "debootstrap not found: install the Debian package debootstrap" >&2; exit 1; }

# --- What the README says ------------------------------------------------
readme_setup() { awk '/^## /{ on = ($0 ~ /^## Set-up/); next } on' README.md; }
packages=$(readme_setup | sed -n 's/.*apt-get install \([^`]*\).*/\1/p' | sed -n 1p |
  tr ' ' '\n' | grep -v '^-' | grep . | tr '\n' ' ' || true)
mapfile -t commands < <(readme_setup | sed -n 's/^\(cmake --workflow --preset [A-Za-z0-9_-]*\).*/\1/p')
[ -n "$packages" ] || { echo "README: no 'apt-get install' line in its Set-up section" >&2; exit 1; }
[ "${#commands[@]}" -eq 2 ] ||
  { echo "README: expected two 'cmake --workflow' commands in its Set-up section, found ${#commands[@]}" >&2; exit 1; }
echo "README packages: $packages"
printf 'README command: %s\n' "${commands[@]}"

# --- The mirror this machine's apt uses for Debian -----------------------
# Read at run time, so no mirror's name is written into the repository. A
# source for bookworm itself is preferred; else any Debian archive source
# (one signed with Debian's archive key, or with /debian in its URI) serves,
# since every Debian mirror carries bookworm.
debian_sources() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no" && uri != "") print uri "\t" suites "\t" signed
        types = suites = uri = enabled = signed = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      tolower($1) == "types:"     { $1 = ""; types = $0 }
      tolower($1) == "suites:"    { $1 = ""; suites = $0 }
      tolower($1) == "uris:"      { uri = $2 }
      tolower($1) == "enabled:"   { enabled = tolower($2) }
      tolower($1) == "signed-by:" { signed = $2 }
      END { flush() }' "$file"
  done
  { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } | awk '
    $1 == "deb" {
      i = 2; signed = ""
      if ($i ~ /^\[/) { while (1) { if ($i ~ /signed-by=/) signed = $i; if ($i ~ /\]$/) break; i++ } i++ }
      print $i "\t " $(i + 1) "\t" signed
    }'
}
debian_mirror() {
  local sources
  sources=$(debian_sources)
  printf '%s\n' "$sources" | awk -F '\t' '$2 ~ /(^| )bookworm( |$)/ { print $1 }'
  printf '%s\n' "$sources" |
    awk -F '\t' '$2 !~ /-security/ && ($3 ~ /debian-archive-keyring/ || $1 ~ /\/debian\/?$/) { print $1 }'
}
mirror=$(debian_mirror | sed -n 1p)
[ -n "$mirror" ] || { echo "no Debian 'deb' source in this machine's apt sources" >&2; exit 1; }

# --- A new root each run --------------------------------------------------
source .ci/fresh-root.sh
empty_root

step() { printf '\n--- %s (%ss) ---\n' "$1" "$SECONDS"; }

if [ -f "$base_tarball" ]; then
  step "unpacking the cached minbase root"
  tar -C "$root" -xf "$base_tarball"
else
  step "debootstrap --variant=minbase bookworm"
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 30 "$work/debootstrap.log" >&2; exit 1; }
  tar -C "$root" -cf "$base_tarball.partial" . && mv "$base_tarball.partial" "$base_tarball"
fi
if $base_only; then remove_root; exit 0; fi
mount_into_root

step "apt-get install $packages"
# Without recommended packages, so the list alone has to be enough.
in_root "apt-get update -qq && apt-get install -y -qq --no-install-recommends $packages >/dev/null"

step "git clone"
git -C "$source_dir" bundle create "$root/root/brimvale.bundle" HEAD 2>/dev/null
in_root "cd /root && git -c advice.detachedHead=false clone -q brimvale.bundle brimvale"

for command in "${commands[@]}"; do
  step "$command"
  in_root "cd /root/brimvale && $command"
done

step "done: the README's set-up works on a fresh Debian 12 root"
remove_root
