# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by windows-build.sh and windows-test.sh (sourced): the folders, the
# packages, and SQLite cross-built from Debian's sources into the cache.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$root/build/windows"
cache="${SOLVANE_WINDOWS_CACHE:-$out/cache}"
toolchain="$root/packaging/windows/mingw-w64.cmake"
triplet=x86_64-w64-mingw32
version=$(sed -n 's/^project(solvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

source "$root/scripts/packages.sh"

cross_packages=(
  cmake ninja-build pkg-config dpkg-dev tcl
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
)

# apt-get source needs deb-src entries: each Debian "deb" entry gets its twin.
enable_source_packages() {
  local changed=0 file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    if grep -q '^URIs:.*debian' "$file" && grep -q '^Types: deb$' "$file"; then
      as_root sed -i 's/^Types: deb$/Types: deb deb-src/' "$file"
      changed=1
    fi
  done
  if [ -f /etc/apt/sources.list ] && ! grep -q '^deb-src ' /etc/apt/sources.list \
    && grep -q '^deb .*debian' /etc/apt/sources.list; then
    grep '^deb .*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      | as_root tee -a /etc/apt/sources.list >/dev/null
    changed=1
  fi
  if [ "$changed" -eq 1 ]; then
    apt_get update -qq
  fi
}

# Unpacks a Debian source package (with Debian's patches) into the cache once;
# prints the folder.
fetch_source() {
  local package=$1 folder
  mkdir -p "$cache/src"
  folder=$(find "$cache/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)
  if [ -z "$folder" ]; then
    (cd "$cache/src" && apt-get source -qq "$package" >&2)
    folder=$(find "$cache/src" -maxdepth 1 -type d -name "$package-[0-9]*" | head -n 1)
  fi
  [ -n "$folder" ] || { echo "No source for $package" >&2; exit 1; }
  echo "$folder"
}

# SQLite as a static library with its pkg-config file, under $cache/sqlite.
# Its one-file form is generated from the sources by their own makefile (with
# the host's compiler and tclsh), then cross-compiled.
sqlite_prefix="$cache/sqlite"
build_sqlite() {
  if [ -f "$sqlite_prefix/.complete" ]; then
    return
  fi
  local source generated="$cache/sqlite-amalgamation"
  source=$(fetch_source sqlite3)
  mkdir -p "$generated"
  if [ ! -f "$generated/sqlite3.c" ]; then
    (cd "$generated" && "$source/configure" --disable-tcl >/dev/null && nice -n 10 make -s sqlite3.c >/dev/null)
  fi
  rm -rf "$sqlite_prefix"
  mkdir -p "$sqlite_prefix/include" "$sqlite_prefix/lib/pkgconfig"
  cp "$generated/sqlite3.h" "$generated/sqlite3ext.h" "$sqlite_prefix/include/"
  nice -n 10 "$triplet-gcc-posix" -O2 -fno-strict-aliasing -DSQLITE_SECURE_DELETE -DSQLITE_THREADSAFE=1 \
    -c "$generated/sqlite3.c" -o "$generated/sqlite3.o"
  "$triplet-ar" rcs "$sqlite_prefix/lib/libsqlite3.a" "$generated/sqlite3.o"
  cat > "$sqlite_prefix/lib/pkgconfig/sqlite3.pc" <<PC
prefix=$sqlite_prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: SQLite
Description: SQL database engine
Version: $(cat "$source/VERSION")
Libs: -L\${libdir} -lsqlite3
Cflags: -I\${includedir}
PC
  touch "$sqlite_prefix/.complete"
}

# RtMidi as a static library with its WinMM back end (Windows' MIDI outputs,
# its General MIDI synthesizer among them, and MIDI inputs), under
# $cache/rtmidi. Its classes are not marked for export (its build defines
# RTMIDI_EXPORT, for a DLL of its own): the sound module exports its entry
# alone. Its pkg-config file is written here: the program includes
# <rtmidi/RtMidi.h>, as from Debian's package.
rtmidi_prefix="$cache/rtmidi"
build_rtmidi() {
  if [ -f "$rtmidi_prefix/.complete" ]; then
    return
  fi
  local source
  source=$(fetch_source rtmidi)
  rm -rf "$rtmidi_prefix" "$cache/rtmidi-build"
  cmake -S "$source" -B "$cache/rtmidi-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$rtmidi_prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_CXX_FLAGS=-URTMIDI_EXPORT \
    -DRTMIDI_API_WINMM=ON -DRTMIDI_API_JACK=OFF -DRTMIDI_BUILD_TESTING=OFF >/dev/null
  nice -n 10 cmake --build "$cache/rtmidi-build" -j 2 >/dev/null
  cmake --install "$cache/rtmidi-build" >/dev/null
  mkdir -p "$rtmidi_prefix/lib/pkgconfig"
  cat > "$rtmidi_prefix/lib/pkgconfig/rtmidi.pc" <<PC
prefix=$rtmidi_prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: librtmidi
Description: RtMidi with its WinMM back end
Version: $(sed -n 's/^#define RTMIDI_VERSION "\(.*\)"/\1/p' "$source/RtMidi.h")
Libs: -L\${libdir} -lrtmidi -lwinmm
Cflags: -I\${includedir}
PC
  touch "$rtmidi_prefix/.complete"
}

# pkg-config for the cross build: the cache's libraries, never the host's.
cross_pkg_config() {
  export PKG_CONFIG_LIBDIR="$sqlite_prefix/lib/pkgconfig:$rtmidi_prefix/lib/pkgconfig"
  export PKG_CONFIG_PATH=
}
