#!/usr/bin/env bash
# Builds the fuzzers (the `fuzz` preset) and runs every target for SECONDS,
# with PROCESSES fuzzing processes per target, all targets side by side.
#
#   fuzz/run.sh [SECONDS] [PROCESSES]      defaults: 60 seconds, 1 process
#
# New inputs go to build/fuzz/corpus/<target>/ (the committed seeds in
# fuzz/corpus/<target>/ are only read); a failing input is saved as
# build/fuzz/findings/<target>-crash-* and the script exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
processes="${2:-1}"
targets=(point_queries_fuzzer edge_queries_fuzzer)

cmake --workflow --preset fuzz

mkdir -p build/fuzz/findings
pids=()
for target in "${targets[@]}"; do
  mkdir -p "build/fuzz/corpus/${target}"
  for ((worker = 0; worker < processes; worker++)); do
    "build/fuzz/fuzz/${target}" \
      -max_total_time="${seconds}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="build/fuzz/findings/${target}-" \
      "build/fuzz/corpus/${target}" "fuzz/corpus/${target}" \
      >"build/fuzz/${target}.${worker}.log" 2>&1 &
    pids+=($!)
  done
done

status=0
for pid in "${pids[@]}"; do
  wait "${pid}" || status=1
done

for target in "${targets[@]}"; do
  for ((worker = 0; worker < processes; worker++)); do
    log="build/fuzz/${target}.${worker}.log"
    printf '%s #%d: %s\n' "${target}" "${worker}" "$(grep -E '^(Done|stat::number_of_executed_units)' "${log}" | tr '\n' ' ')"
    if [ "${status}" -ne 0 ]; then
      tail -n 30 "${log}"
    fi
  done
done
exit "${status}"
