#!/usr/bin/env bash
# Builds the Windows installer, solvane-<version>-setup.exe, from Debian
# packages and Debian source packages alone: installs the MinGW-w64 cross
# compilers and NSIS, fetches the sources of Qt's base module and SQLite,
# cross-builds them once into a cache folder, then builds the two programs with
# the project's own CMake files and packs them with the DLLs they load.
#
#   scripts/windows-build.sh
#
# Output: build/windows/solvane-<version>-setup.exe. The cache lives in
# $SOLVANE_WINDOWS_CACHE (default build/windows/cache); the first run spends
# most of its time cross-building Qt, later runs reuse it.
# Uses sudo only when not already root.
set -euo pipefail

. "$(dirname "$0")/windows-common.sh"

# Qt Core, Gui and Widgets with the Windows platform plugin and the styles,
# shared; only what the programs use. No OpenGL (the windows paint with the
# raster engine), no network, SQL, D-Bus, XML or test library. Tablets are off
# because Debian's sources leave out the WinTab headers.
build_qt() {
  local source build prefix="$cache/qt6"
  if [ -f "$prefix/.complete" ]; then
    return
  fi
  source=$(fetch_source qt6-base)
  build="$cache/qt6-build"
  rm -rf "$prefix"
  cmake -S "$source" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_pkg_config=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_xml=OFF -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_direct2d=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_icu=OFF -DFEATURE_freetype=OFF \
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
    -DFEATURE_androiddeployqt=OFF -DFEATURE_windeployqt=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_doubleconversion=OFF
  nice -n 10 cmake --build "$build" -j "$qt_jobs"
  cmake --install "$build"
  touch "$prefix/.complete"
}

main() {
  install_packages
  enable_source_packages
  build_qt
}

main "$@"
