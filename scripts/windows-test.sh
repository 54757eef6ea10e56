#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tries the Windows build under Wine, as far as Wine can tell:
#  1. the Qt-free unit tests (exercise logic, results line and platform
#     layers, history), cross-built and run under Wine;
#  2. the installer made by windows-build.sh, installed silently into a
#     private Wine prefix, and the installed programs started on a private X
#     display and used with clicks (windows-try.py says what is checked).
#
#   scripts/windows-test.sh           both
#   scripts/windows-test.sh --unit    the unit tests alone, as the test suite
#                                     runs them (scripts/test.sh), without the
#                                     installer's hour of cross-built Qt
#
# Screenshots and logs go to build/windows/test. Uses sudo only when not
# already root.
set -euo pipefail

. "$(dirname "$0")/windows-common.sh"

test_out="$out/test"
unit_build="$out/unit-tests"
gtest_prefix="$cache/googletest"

# GoogleTest from Debian's googletest package, which ships its sources.
build_googletest() {
  if [ -f "$gtest_prefix/.complete" ]; then
    return
  fi
  rm -rf "$gtest_prefix" "$cache/googletest-build"
  cmake -S /usr/src/googletest -B "$cache/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_GMOCK=OFF >/dev/null
  nice -n 10 cmake --build "$cache/googletest-build" -j 2
  cmake --install "$cache/googletest-build" >/dev/null
  touch "$gtest_prefix/.complete"
}

# A Wine prefix of its own, made once per run; Wine's own windows (its
# first-run dialogs) and its debug chatter stay off.
start_wine() {
  export WINEPREFIX="$test_out/wine"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # Each run starts afresh: the prefix, the screenshots and the Linux side's home.
  rm -rf "$test_out"
  mkdir -p "$test_out"
  LANG=fr_FR.UTF-8 wineboot --init >/dev/null 2>&1
  wineserver --wait
}

run_unit_tests() {
  build_googletest
  cross_pkg_config
  cmake -S "$root" -B "$unit_build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_FIND_ROOT_PATH="$gtest_prefix;$sqlite_prefix;$rtmidi_prefix" \
    -DSOLVANE_PROGRAMS=OFF -DSOLVANE_TESTS=ON -DSOLVANE_BENCH=OFF >/dev/null
  nice -n 10 cmake --build "$unit_build" -j 2
  # Left out: the series line in POSIX's C locale (Windows has none), and the
  # XDG rules of the history's place (Windows' place is tested in platform_tests).
  local -A filters=(
    [music_tests]='*'
    [exercise_tests]='*'
    [platform_tests]='-Lines/SeriesLine.ReadsAsWritten/CLocale'
    [history_tests]='-Environments/HistoryPathTest.*'
  )
  local test failed=0
  for test in music_tests exercise_tests platform_tests history_tests; do
    echo "== $test (Wine)"
    if ! LANG=fr_FR.UTF-8 wine "$unit_build/tests/windows/$test.exe" --gtest_brief=1 \
      "--gtest_filter=${filters[$test]}"; then
      failed=1
    fi
  done
  return "$failed"
}

# A private X display for Wine and the Linux program; stopped when the script ends.
start_display() {
  local display_file="$test_out/display"
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  export DISPLAY=":$(cat "$display_file")"
}

run_installed_program() {
  local setup="$out/solvane-$version-setup.exe"
  if [ ! -f "$setup" ]; then
    echo "No $setup: run scripts/windows-build.sh first." >&2
    return 1
  fi
  # The Linux program, built as windows-build.sh built its icon tool, writes
  # the results line that the Windows one must match.
  "$root/scripts/setup.sh"
  cmake -S "$root" -B "$out/host" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSOLVANE_TESTS=OFF -DSOLVANE_BENCH=OFF >/dev/null
  nice -n 10 cmake --build "$out/host" --target solvane
  start_display
  python3 "$root/tests/windows/installed_program_test.py" "$setup" "$out/host/app/solvane" "$test_out"
}

main() {
  if [ "${1:-}" = "--unit" ]; then
    install_packages "${cross_packages[@]}" googletest wine64 wine
    enable_source_packages
    build_sqlite
    build_rtmidi
    start_wine
    run_unit_tests
    echo "Windows unit tests: passed"
    return
  fi
  install_packages "${cross_packages[@]}" googletest wine64 wine xvfb xdotool python3 x11-apps netpbm
  build_sqlite
  build_rtmidi
  start_wine
  local failed=0
  run_unit_tests || failed=1
  run_installed_program || failed=1
  if [ "$failed" -ne 0 ]; then
    echo "Windows tests: FAILED" >&2
    return 1
  fi
  echo "Windows tests: passed"
}

main "$@"
