#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for a bounded
# time, all at once: ./fuzz/run.sh [seconds per target, default 25] [target...]
# New inputs the fuzzer finds stay in build-fuzz/corpus/; the seeds in
# fuzz/corpus/ are only read. A crash leaves its input in build-fuzz/crashes/
# and makes the script fail: make it a regular test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-25}"
shift || true
"$root/scripts/deps.sh" clang libclang-rt-14-dev
build="$root/build-fuzz"
CC=clang CXX=clang++ "$root/scripts/build.sh" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_FUZZ=ON -DQX_WERROR=ON \
  -DBUILD_TESTING=OFF fuzzers

targets=("$@")
if ((${#targets[@]} == 0)); then
  for exe in "$build"/fuzz/fuzz_*; do
    [[ -f "$exe" && -x "$exe" ]] && targets+=("$(basename "$exe" | sed 's/^fuzz_//')")
  done
fi
mkdir -p "$build/crashes" "$build/logs"
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  "$build/fuzz/fuzz_$t" "$build/corpus/$t" "$root/fuzz/corpus/$t" -max_total_time="$seconds" \
    -max_len=4096 -timeout=10 -print_final_stats=1 -artifact_prefix="$build/crashes/$t-" \
    >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${targets[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/${targets[$i]}.log" | grep -o '[0-9]*$') runs, no crash"
  else
    failed=1
    echo "fuzz ${targets[$i]}: CRASH, see $build/logs/${targets[$i]}.log"
    tail -n 30 "$build/logs/${targets[$i]}.log"
  fi
done
exit "$failed"
