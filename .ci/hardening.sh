#!/usr/bin/env bash
# Hardening stage of CI: the test suite under ThreadSanitizer, the fuzzers
# for a bounded time, and valgrind memcheck on the example host. (The
# floating-point trap, allocation, hostile-input and thread-stress tests run
# in every test build; AddressSanitizer and UndefinedBehaviorSanitizer have
# their own stage.) Sized for a 2-core machine: about 6 minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev llvm valgrind >/dev/null

stage() { printf '\n--- %s ---\n' "$1"; }

stage "ThreadSanitizer: the test suite"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" cmake --workflow --preset tsan

stage "Fuzzers: 45 seconds per target, side by side"
bash fuzz/run.sh 45 1

stage "valgrind memcheck: the example host"
cmake --workflow --preset example
valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
  build/default/examples/brimvale_example
