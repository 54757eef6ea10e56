#!/usr/bin/env bash
# Tries the Windows build under Wine, as far as Wine can tell:
#  1. the Qt-free unit tests (exercise logic, results line and platform
#     layers, history), cross-built and run under Wine;
#  2. the installer made by windows-build.sh, installed silently into a
#     private Wine prefix, and the installed programs started on a private X
#     display and used with clicks (windows-try.py says what is checked).
#
#   scripts/windows-test.sh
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
  rm -rf "$WINEPREFIX"
  mkdir -p "$test_out"
  LANG=fr_FR.UTF-8 wineboot --init >/dev/null 2>&1
  wineserver --wait
}

run_unit_tests() {
  build_googletest
  cross_pkg_config
  cmake -S "$root" -B "$unit_build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_FIND_ROOT_PATH="$gtest_prefix;$sqlite_prefix" \
    -DSOLVANE_PROGRAMS=OFF -DSOLVANE_TESTS=ON -DSOLVANE_BENCH=OFF >/dev/null
  nice -n 10 cmake --build "$unit_build" -j 2
  # Left out: the series line in POSIX's C locale (Windows has none), and the
  # XDG rules of the history's place (Windows' place is tested in platform_tests).
  local -A filters=(
    [exercise_tests]='*'
    [platform_tests]='-Lines/SeriesLine.ReadsAsWritten/CLocale'
    [history_tests]='-Environments/HistoryPathTest.*'
  )
  local test failed=0
  for test in exercise_tests platform_tests history_tests; do
    echo "== $test (Wine)"
    if ! LANG=fr_FR.UTF-8 wine "$unit_build/tests/windows/$test.exe" --gtest_brief=1 \
      "--gtest_filter=${filters[$test]}"; then
      failed=1
    fi
  done
  return "$failed"
}

main() {
  install_packages "${cross_packages[@]}" googletest wine64 wine xvfb xdotool python3 x11-apps netpbm
  build_sqlite
  start_wine
  run_unit_tests
}

main "$@"
