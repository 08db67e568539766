# Sourced by the CI stages that run something in a fresh Debian 12 root:
# set $root before sourcing. Every mount under it is undone on every way out.
mounted_under_root() { awk -v root="$root" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/self/mounts; }
unmount_all() {
  local point
  for point in $(mounted_under_root | sort -r); do  # deepest first
    umount "$point" || umount --lazy "$point"
  done
}
trap unmount_all EXIT
trap 'exit 130' INT TERM

# An empty $root; never deletes through a mount that is still there.
empty_root() {
  unmount_all
  if [ -n "$(mounted_under_root)" ]; then
    echo "still mounted under $root; not removing it" >&2
    exit 1
  fi
  rm -rf --one-file-system "$root"
  mkdir -p "$root"
}

# The root's /proc, /sys (read-only) and /dev, and this machine's resolver,
# so that the root's own apt reaches the mirror.
mount_into_root() {
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  local point
  for point in proc sys dev; do
    mount --bind "/$point" "$root/$point"
  done
  mount -o remount,bind,ro "$root/sys"
}

# Runs the last argument in the root as a new user's shell would: nothing of
# this machine's environment goes in but the NAME=value words before it.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive "${@:1:$#-1}" /bin/bash -euo pipefail -c "${!#}"
}

# Done with the root: unmounted and removed.
remove_root() {
  unmount_all
  trap - EXIT
  rm -rf --one-file-system "$root"
}
