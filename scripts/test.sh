#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it; then cross-builds the Qt-free
# libraries and their tests for Windows and runs them under Wine, so that a
# POSIX-only call in shared code fails here rather than at the next release.
# In CI (CI=true) a skipped test fails
# the run: what a test skips for (the French locale, a sound or MIDI server, the
# SoundFont, root) is an install problem there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSOLVANE_SANITIZE=ON -DSOLVANE_BENCH=OFF >/dev/null
cmake --build build/test
log=build/test/ctest-output.txt
ctest --test-dir build/test --output-on-failure --no-tests=error -j2 | tee "$log"
if [ "${CI:-}" = "true" ] && grep -q '(Skipped)' "$log"; then
  echo "Tests were skipped; in CI every test must run:" >&2
  grep '(Skipped)' "$log" >&2
  exit 1
fi
scripts/windows-test.sh --unit
