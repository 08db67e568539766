#!/bin/sh
# Runs a test program, through the emulator named first, and fails a run
# that exits 0 without proving it ran: an emulator that cannot really run a
# program may still exit 0 and print nothing. A GoogleTest run must print
# its "[  PASSED  ]" line, a test listing must list something, and any other
# program must print something.
# Usage: run-proven.sh EMULATOR [EMULATOR-ARGS...] PROGRAM [ARGS...]
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
"$@" >"$out"
status=$?
cat "$out"
[ "$status" -eq 0 ] || exit "$status"

case " $* " in
  *" --gtest_list_tests"*) proof='.' ;;
  *" --gtest_filter="*) proof='^\[  PASSED  \]' ;;
  *) proof='.' ;;
esac
if ! grep -q "$proof" "$out"; then
  echo "run-proven.sh: '$*' exited 0 but printed no proof that it ran" >&2
  exit 1
fi
