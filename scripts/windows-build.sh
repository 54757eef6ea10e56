#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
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
# raster engine; dynamic OpenGL is named too, as Qt 6.4 leaves it on), no
# network, SQL, D-Bus, XML or test library. Tablets are off because Debian's
# sources leave out the WinTab headers. Direct2D stays on: Qt 6.4 builds the
# DirectWrite font engine, which the Windows plugin needs, only with it.
stage="$out/stage"
# Qt is cross-built at low priority and on two jobs: the machine stays usable.
qt_jobs="${SOLVANE_WINDOWS_QT_JOBS:-2}"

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
    -DFEATURE_printsupport=OFF -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_direct2d=ON -DFEATURE_tabletevent=OFF \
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

# The icon, drawn by the program's own picture code (packaging/MakeIcon.cpp)
# built for this machine, in the sizes Windows shows, packed as one .ico.
build_icon() {
  local host="$out/host" icons="$out/icons" size
  if [ -f "$icons/solvane.ico" ]; then
    return
  fi
  "$root/scripts/setup.sh"
  cmake -S "$root" -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSOLVANE_TESTS=OFF -DSOLVANE_BENCH=OFF >/dev/null
  nice -n 10 cmake --build "$host" --target solvane_make_icon
  mkdir -p "$icons"
  for size in 16 32 48 64 128; do
    "$host/packaging/solvane_make_icon" "$size" "$icons/$size.png"
  done
  python3 "$root/packaging/windows/make-ico.py" "$icons/solvane.ico" "$icons"/{16,32,48,64,128}.png
}

build_programs() {
  cross_pkg_config
  cmake -S "$root" -B "$out/programs" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH="$cache/qt6;$sqlite_prefix;$rtmidi_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DSOLVANE_TESTS=OFF -DSOLVANE_BENCH=OFF \
    -DSOLVANE_WINDOWS_ICON="$out/icons/solvane.ico" >/dev/null
  nice -n 10 cmake --build "$out/programs" -j 2
  rm -rf "$stage"
  cmake --install "$out/programs" --prefix "$stage" --strip >/dev/null
}

# Where a DLL that a program or a library loads comes from: Qt, or the MinGW
# runtime (C++ library, GCC's support library, POSIX threads). Windows' own
# DLLs are found in none of these and stay out.
dll_folders=(
  "$cache/qt6/bin"
  "/usr/lib/gcc/$triplet/12-posix"
  "/usr/$triplet/lib"
)

# Copies into bin/ every DLL that the files named load, and the DLLs those load.
gather_dlls() {
  local pending=("$@") file name folder
  while [ "${#pending[@]}" -gt 0 ]; do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r name; do
      [ -f "$stage/bin/$name" ] && continue
      for folder in "${dll_folders[@]}"; do
        if [ -f "$folder/$name" ]; then
          cp "$folder/$name" "$stage/bin/"
          "$triplet-strip" --strip-unneeded "$stage/bin/$name"
          pending+=("$stage/bin/$name")
          break
        fi
      done
    done < <("$triplet-objdump" -p "$file" | sed -n 's/^\s*DLL Name: //p')
  done
}

# The Windows platform plugin and the native style are found from Qt's
# prefix, which qt.conf beside the programs sets to the folder above them:
# plugins/ and translations/ beside bin/. Qt's own French texts (file dialog,
# context menus) are the same file as on Linux, from Debian's
# qt6-translations-l10n.
gather_qt_files() {
  local plugin
  printf '[Paths]\r\nPrefix=..\r\n' > "$stage/bin/qt.conf"
  for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
    mkdir -p "$stage/plugins/$(dirname "$plugin")"
    cp "$cache/qt6/plugins/$plugin" "$stage/plugins/$plugin"
  done
  mkdir -p "$stage/translations"
  cp /usr/share/qt6/translations/qtbase_fr.qm "$stage/translations/"
  gather_dlls "$stage"/bin/*.exe "$stage"/plugins/*/*.dll "$stage"/lib/solvane/*.dll
}

# A text file as Windows' Notepad shows it: CR LF line ends, and a UTF-8 byte
# order mark when it is not plain ASCII.
windows_text() {
  local text
  text=$(sed 's/\r*$/\r/' "$1")
  if LC_ALL=C grep -q '[^[:print:][:space:]]' <<<"$text"; then
    printf '\xef\xbb\xbf%s\n' "$text" > "$2"
  else
    printf '%s\n' "$text" > "$2"
  fi
}

# "package version" of the source package a Debian binary package was built from.
source_of_installed() {
  dpkg-query -W -f='${source:Package} ${source:Version}' "$1"
}

# The programs' licence, shown before installing, and the licence of every part
# that the installer bundles, each part's copyright file taken whole from the
# Debian source or binary package it was built from (Qt's lists the code that
# Qt bundles in turn). Sources.txt says which version of which source package
# each part was built from, where to get it, and where the programs' own source
# is: what the LGPL asks for Qt, and the GPL for the rest.
gather_licences() {
  local licences="$stage/licences" qt_source sqlite_source rtmidi_source project_url dll
  local -A source_version
  qt_source=$(fetch_source qt6-base)
  sqlite_source=$(fetch_source sqlite3)
  rtmidi_source=$(fetch_source rtmidi)
  for dll in "$stage"/bin/*.dll; do
    case "$(basename "$dll")" in
      Qt6*.dll | libstdc++-6.dll | libgcc_s_seh-1.dll | libwinpthread-1.dll) ;;
      *) echo "$(basename "$dll") is bundled without its licence: add it to gather_licences" >&2; exit 1 ;;
    esac
  done
  source_version[qt]="qt6-base $(dpkg-parsechangelog -l "$qt_source/debian/changelog" -S Version)"
  source_version[sqlite]="sqlite3 $(dpkg-parsechangelog -l "$sqlite_source/debian/changelog" -S Version)"
  source_version[rtmidi]="rtmidi $(dpkg-parsechangelog -l "$rtmidi_source/debian/changelog" -S Version)"
  source_version[gcc]=$(source_of_installed gcc-mingw-w64-x86-64-posix-runtime)
  source_version[mingw]=$(source_of_installed mingw-w64-x86-64-dev)
  source_version[translations]=$(source_of_installed qt6-translations-l10n)
  project_url=$(sed -n 's/^SOLVANE_PROJECT_URL:STRING=//p' "$out/programs/CMakeCache.txt")

  rm -rf "$licences"
  mkdir -p "$licences"
  windows_text "$root/LICENSE" "$stage/LICENSE.txt"
  windows_text "$root/packaging/debian/copyright" "$licences/Solvane-copyright.txt"
  windows_text "$qt_source/debian/copyright" "$licences/Qt-copyright.txt"
  windows_text /usr/share/common-licenses/LGPL-3 "$licences/LGPL-3.txt"
  windows_text "$sqlite_source/debian/copyright" "$licences/SQLite-copyright.txt"
  windows_text "$rtmidi_source/debian/copyright" "$licences/RtMidi-copyright.txt"
  windows_text /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$licences/GCC-runtime-copyright.txt"
  windows_text /usr/share/doc/mingw-w64-x86-64-dev/copyright "$licences/MinGW-w64-copyright.txt"
  # The music font's licence stays beside the font too (share\solvane\fonts\bravura).
  windows_text "$root/assets/fonts/bravura/LICENSE.txt" "$licences/Bravura-OFL.txt"
  windows_text /dev/stdin "$licences/Sources.txt" <<TEXT
Construction de gammes $version : licences et sources

Construction de gammes et Progrès en gammes sont des logiciels libres, sous la
licence publique générale GNU, version 3 ou ultérieure (LICENSE.txt). Leurs
sources, pour cette version $version, sont à l'adresse :
  $project_url

Les autres parties installées ont chacune leur licence, dans ce dossier. Elles
ont été compilées sans modification depuis les paquets source de Debian
ci-dessous, avec les options écrites dans scripts/windows-build.sh ; chacun
s'obtient sur Debian par « apt-get source PAQUET=VERSION », ou à l'adresse
https://snapshot.debian.org/package/PAQUET/VERSION/ :

  Qt (bin\Qt6Core.dll, bin\Qt6Gui.dll, bin\Qt6Widgets.dll, plugins\) :
    ${source_version[qt]}
    licence publique générale limitée GNU, version 3 (LGPL-3.txt) ;
    Qt-copyright.txt détaille aussi le code que Qt inclut.
  Traductions de Qt (translations\qtbase_fr.qm) :
    ${source_version[translations]}
    mêmes licences que Qt.
  SQLite, lié dans bin\solvane.exe et bin\solvane-progres.exe :
    ${source_version[sqlite]}
    domaine public (SQLite-copyright.txt).
  RtMidi, lié dans le module de son (lib\solvane\) :
    ${source_version[rtmidi]}
    licence de type MIT (RtMidi-copyright.txt).
  Bibliothèques d'exécution du compilateur C++ (bin\libstdc++-6.dll,
  bin\libgcc_s_seh-1.dll) :
    ${source_version[gcc]}
    licence publique générale GNU, version 3, avec l'exception des
    bibliothèques d'exécution de GCC (GCC-runtime-copyright.txt).
  Fils d'exécution POSIX de MinGW-w64 (bin\libwinpthread-1.dll) et code de
  démarrage des programmes :
    ${source_version[mingw]}
    licences de type MIT et BSD (MinGW-w64-copyright.txt).

Qt peut être remplacé par une autre version compatible : il suffit de
remplacer ses DLL dans le dossier bin.
TEXT
}

make_installer() {
  cp "$out/icons/solvane.ico" "$stage/solvane.ico"
  makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$out/solvane-$version-setup.exe" \
    "$root/packaging/windows/solvane.nsi"
  echo "$out/solvane-$version-setup.exe"
}

main() {
  install_packages "${cross_packages[@]}" qt6-base-dev qt6-base-dev-tools qt6-translations-l10n nsis python3
  enable_source_packages
  build_sqlite
  build_rtmidi
  build_qt
  build_icon
  build_programs
  gather_qt_files
  gather_licences
  make_installer
}

main "$@"
