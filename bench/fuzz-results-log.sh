#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the results log (fuzz/ResultsLogFuzz.cpp) with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   bench/fuzz-results-log.sh [SECONDS] [WORK_FOLDER]
#
# SECONDS defaults to 600; WORK_FOLDER (default build-fuzz) receives the
# binary, a working copy of the seed corpus that the run grows, the log and
# any crash input. Exits 1 when the target crashed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-600}"
work="${2:-build-fuzz}"
clang_version=14

source scripts/packages.sh

fuzzer_runtime() {
  local resources
  resources="$(clang++ -print-resource-dir 2>/dev/null)" || return 1
  [ -f "$resources/lib/linux/libclang_rt.fuzzer-x86_64.a" ]
}

if ! command -v clang++ >/dev/null || ! fuzzer_runtime; then
  echo "Installing clang and its libFuzzer runtime"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends clang "libclang-rt-${clang_version}-dev"
fi

mkdir -p "$work"
binary="$work/results_log_fuzzer"
clang++ -std=c++20 -g -O1 -Wall -Wextra -Wpedantic -I. \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  fuzz/ResultsLogFuzz.cpp \
  exercise/ResultsLog.cpp exercise/NumberText.cpp \
  platform/*.cpp \
  -o "$binary"

corpus="$work/corpus"
mkdir -p "$corpus"
cp -n fuzz/corpus/* "$corpus/"
log="$work/fuzz.log"
echo "Fuzzing for $seconds s; corpus $corpus ($(find "$corpus" -type f | wc -l) inputs); log $log"

# The target's scratch folder, on tmpfs when there is one; removed however
# the run ends.
scratch="$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/solvane-fuzz-run-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

status=0
TMPDIR="$scratch" "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/" \
  "$corpus" >"$log" 2>&1 || status=$?

executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)"
rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)"
echo "executions: ${executions:-unknown}"
echo "executions per second: ${rate:-unknown}"
echo "corpus size: $(find "$corpus" -type f | wc -l) inputs"
crashes="$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \))"
if [ "$status" -ne 0 ] || [ -n "$crashes" ]; then
  echo "crashed: yes (exit status $status)"
  [ -n "$crashes" ] && echo "failing inputs:" && echo "$crashes"
  tail -n 40 "$log"
  exit 1
fi
echo "crashed: no"
