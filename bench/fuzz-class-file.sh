#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the reading of a student's file of the class folder
# (fuzz/ClassFileFuzz.cpp) with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer. Needs clang and its libFuzzer runtime, which
# bench/fuzz-results-log.sh installs.
#
#   bench/fuzz-class-file.sh [SECONDS] [WORK_FOLDER]
#
# SECONDS defaults to 600; WORK_FOLDER (default build-fuzz-class) receives the
# binary, the growing corpus, the log and any failing input. Exits 1 on a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
work="${2:-build-fuzz-class}"
mkdir -p "$work/corpus"
sqlite_flags="$(pkg-config --cflags --libs sqlite3)"
# shellcheck disable=SC2086
clang++ -std=c++20 -g -O1 -Wall -Wextra -Wpedantic -I. \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  fuzz/ClassFileFuzz.cpp history/ClassTally.cpp history/HistoryCsv.cpp history/HistoryTime.cpp \
  history/ProgressData.cpp exercise/MusicTables.cpp $sqlite_flags -o "$work/class_file_fuzzer"
cp -n fuzz/class-corpus/* "$work/corpus/"
status=0
"$work/class_file_fuzzer" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/" \
  "$work/corpus" >"$work/fuzz.log" 2>&1 || status=$?
grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$work/fuzz.log" || true
echo "corpus size: $(find "$work/corpus" -type f | wc -l) inputs"
if [ "$status" -ne 0 ]; then
  tail -n 40 "$work/fuzz.log"
  exit 1
fi
echo "crashed: no"
