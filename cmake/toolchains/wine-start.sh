#!/bin/sh
# Starts a Windows program under Wine, and starts it again when Wine gave up
# before the program ran: now and then (about one start in five thousand on
# a busy machine) address randomisation leaves a mapping where Windows keeps
# its shared user data page, and Wine exits with "failed to map the shared
# user data". Any other failure is the program's and is passed on as it is.
# Usage: wine-start.sh PROGRAM [ARGS...]
err=$(mktemp) || exit 1
trap 'rm -f "$err"' EXIT
for attempt in 1 2 3; do
  wine "$@" 2>"$err"
  status=$?
  cat "$err" >&2
  if [ "$status" -eq 0 ] || ! grep -q "failed to map the shared user data" "$err"; then
    exit "$status"
  fi
  echo "wine-start.sh: Wine could not start the program (attempt $attempt); starting it again" >&2
done
exit "$status"
