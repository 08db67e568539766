#!/bin/sh
# Runs a Windows program under Wine: headless, silent, with no desktop
# integration, in the private prefix named first (made on first use).
# Usage: wine-run.sh PREFIX PROGRAM [ARGS...]
prefix=$1
shift
# Silent but for the one error wine-start.sh looks for.
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all,err+virtual
# No menu entries, and no offer to download the .NET or HTML engines.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY

# ctest starts tests in parallel; only the first one makes the prefix.
mkdir -p "$prefix" || exit 1
flock "$prefix.lock" sh -c \
  'test -f "$WINEPREFIX/system.reg" || { wineboot --init && wineserver --wait; } >/dev/null 2>&1' || {
  echo "wine-run.sh: cannot create the Wine prefix $prefix" >&2
  exit 1
}
# One Wine server for the whole run, kept for 30 s after its last program
# ends: one that shuts down after the usual 3 idle seconds can do so while
# the next test connects, and that test dies with "recvmsg: Connection reset
# by peer". If a server is running already, this returns at once.
wineserver -p30 </dev/null >/dev/null 2>&1
here=$(dirname "$0")
exec /bin/sh "$here/run-proven.sh" /bin/sh "$here/wine-start.sh" "$@"
