#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package, checks it with lintian, desktop-file-validate,
# appstreamcli and man --warnings (scripts/validate-package.sh), installs it,
# checks the installed files, starts the installed program under Xvfb,
# photographs its main window, closes it with its quit button and uninstalls
# the package. Stops at the first failed check.
# Usage: scripts/install-test.sh [BUILD_DIR]   (default build/package)
# It replaces any installed solvane package and removes it at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir="$(realpath -m "${1:-build/package}")"
screenshot="$build_dir/install-test-screenshot.png"

# Where the package puts things, and the main window as it must appear.
readonly binary=/usr/bin/solvane
# The sound module, found from the program's folder.
readonly sound_module=/usr/lib/solvane/libsolvane-sound.so
readonly desktop_entry=/usr/share/applications/solvane.desktop
readonly man_page=/usr/share/man/man1/solvane.1.gz
readonly copyright=/usr/share/doc/solvane/copyright
readonly changelog=/usr/share/doc/solvane/changelog.gz
readonly metainfo_files=(/usr/share/metainfo/org.example.solvane.metainfo.xml
  /usr/share/metainfo/org.example.solvane.progres.metainfo.xml)
readonly icon_sizes=(64 128)
readonly screen_width=1024 screen_height=768
readonly window_width=640 window_height=480
readonly no_device_title="Construction de gammes"
# The quit button's centre in the main window.
readonly quit_x=613 quit_y=407
readonly wait_seconds=20

passed=0
ok() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { echo "FAIL: $*" >&2; echo "install-test: $passed passed, 1 failed"; exit 1; }

trap 'fail "line $LINENO: $BASH_COMMAND"' ERR

source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"

xvfb_pid=""
program_pid=""
work_dir="$(mktemp -d)"
cleanup() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then kill "$program_pid"; fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then kill "$xvfb_pid"; fi
  rm -rf "$work_dir"
}
trap cleanup EXIT

# Build and package.
scripts/setup.sh
install_packages xvfb xdotool imagemagick desktop-file-utils man-db lintian appstream

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOLVANE_TESTS=OFF -DSOLVANE_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j2
rm -f "$build_dir"/solvane_*.deb
(cd "$build_dir" && cpack -G DEB)
debs=("$build_dir"/solvane_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no solvane_*.deb in $build_dir"
deb="${debs[0]}"
ok "package built: $deb"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"

scripts/validate-package.sh "$deb" || fail "$deb does not pass lintian, desktop-file-validate, appstreamcli or man --warnings"
ok "lintian (no error, no warning), desktop-file-validate, appstreamcli --pedantic and man --warnings pass"

# Install, after removing any solvane left from before: apt would keep an
# installed package of the same version instead of this one.
if package_installed solvane; then
  apt_get remove -y solvane
fi
apt_get install -y "$deb"
package_installed solvane || fail "dpkg does not list solvane as installed"
ok "package installed ($(dpkg-query -W -f='${Version}' solvane))"

[ -x "$binary" ] || fail "$binary is missing or not executable"
ok "program $binary"

# The sound libraries are the module's alone: the program loads it at run time.
[ -f "$sound_module" ] || fail "$sound_module is missing"
if readelf -d "$binary" | grep -Eq 'NEEDED.*(rtmidi|fluidsynth|asound|jack)'; then
  fail "$binary links the sound libraries itself"
fi
readelf --dyn-syms -W "$sound_module" | grep -q ' solvane_sound_system$' || fail "$sound_module has no entry"
ok "sound module in /usr/lib/solvane, not linked by the program"

[ -f "$desktop_entry" ] || fail "$desktop_entry is missing"
desktop-file-validate "$desktop_entry" || fail "desktop-file-validate rejects $desktop_entry"
grep -qx 'Name=Construction de gammes' "$desktop_entry" || fail "$desktop_entry has not the French name"
grep -qx 'Exec=solvane' "$desktop_entry" || fail "$desktop_entry does not start solvane"
ok "desktop entry $desktop_entry (desktop-file-validate passes)"

for size in "${icon_sizes[@]}"; do
  icon="/usr/share/icons/hicolor/${size}x${size}/apps/solvane.png"
  [ -f "$icon" ] || fail "$icon is missing"
  format="$(identify -format '%m %wx%h' "$icon")"
  [ "$format" = "PNG ${size}x${size}" ] || fail "$icon is $format, not PNG ${size}x${size}"
  ok "icon $icon ($format)"
done

[ -f "$copyright" ] || fail "$copyright is missing"
grep -qx 'License: GPL-3+' "$copyright" || fail "$copyright does not give the GPL-3+ licence"
[ -f "$changelog" ] || fail "$changelog is missing"
zcat "$changelog" | head -n 1 | grep -q "^solvane ($(dpkg-query -W -f='${Version}' solvane))" \
  || fail "$changelog does not start with the installed version"
ok "copyright $copyright and changelog $changelog"

for metainfo in "${metainfo_files[@]}"; do
  [ -f "$metainfo" ] || fail "$metainfo is missing"
done
ok "AppStream files ${metainfo_files[*]}"

[ -f "$man_page" ] || fail "$man_page is missing"
man_text="$(MANWIDTH=80 man -l "$man_page" 2>&1)" || fail "man cannot format $man_page"
for section in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT; do
  grep -q "^$section" <<<"$man_text" || fail "$man_page has no $section section"
done
grep -q 'SOLVANE_MIDI_TRACE' <<<"$man_text" || fail "$man_page does not name SOLVANE_MIDI_TRACE"
grep -q 'Ardenza/Résultats.txt' <<<"$man_text" || fail "$man_page does not name the results file"
ok "manual page $man_page"

# Start the installed program on a display of its own, with a home of its own
# so that no results file of the user is touched.
Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp -noreset 3>"$work_dir/display" \
  2>"$work_dir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq $((wait_seconds * 10))); do
  [ -s "$work_dir/display" ] && break
  sleep 0.1
done
[ -s "$work_dir/display" ] || fail "Xvfb did not start: $(cat "$work_dir/xvfb.log")"
export DISPLAY=":$(tr -d '[:space:]' <"$work_dir/display")"
ok "Xvfb on $DISPLAY"

mkdir -p "$work_dir/home"
HOME="$work_dir/home" QT_QPA_PLATFORM=xcb "$binary" >"$build_dir/install-test-program.log" 2>&1 &
program_pid=$!

timeout "$wait_seconds" xdotool search --sync --onlyvisible --class solvane >/dev/null \
  || fail "no window of solvane appeared within ${wait_seconds} s"
ok "a window of solvane appeared"

# The notice of a missing MIDI instrument comes before the main window when the
# machine has no sound; it is dismissed with the Return key.
main_window=""
dismissed=no
for _ in $(seq $((wait_seconds * 5))); do
  kill -0 "$program_pid" 2>/dev/null || fail "solvane ended early: $(cat "$build_dir/install-test-program.log")"
  for window in $(xdotool search --onlyvisible --class solvane 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if [ "$WIDTH" -eq "$window_width" ] && [ "$HEIGHT" -eq "$window_height" ]; then
      main_window="$window"
    elif [ "$dismissed" = no ] && [ "$(xdotool getwindowname "$window")" = "$no_device_title" ]; then
      xdotool windowfocus --sync "$window" key Return
      dismissed=yes
      echo "note: dismissed the \"Aucun instrument MIDI n'a été trouvé\" box"
    fi
  done
  [ -n "$main_window" ] && break
  sleep 0.2
done
[ -n "$main_window" ] || fail "no ${window_width}x${window_height} main window was mapped within ${wait_seconds} s"
eval "$(xdotool getwindowgeometry --shell "$main_window")"
ok "main window $main_window mapped: ${WIDTH}x${HEIGHT} at ($X,$Y)"
expected_x=$(((screen_width - window_width) / 2))
expected_y=$(((screen_height - window_height) / 2))
[ "$X" -eq "$expected_x" ] && [ "$Y" -eq "$expected_y" ] \
  || fail "main window at ($X,$Y), not centred at ($expected_x,$expected_y)"
ok "main window centred on the ${screen_width}x${screen_height} screen"

# Let it paint before the photograph.
sleep 1
import -window "$main_window" "$screenshot" || fail "could not take the screenshot"
[ "$(identify -format '%wx%h' "$screenshot")" = "${window_width}x${window_height}" ] \
  || fail "the screenshot $screenshot is not ${window_width}x${window_height}"
ok "screenshot $screenshot"

# The quit button is the program's one way out.
xdotool mousemove --window "$main_window" "$quit_x" "$quit_y" click 1
for _ in $(seq $((wait_seconds * 10))); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$program_pid" 2>/dev/null && fail "solvane did not end after its quit button was clicked"
status=0
wait "$program_pid" || status=$?
program_pid=""
[ "$status" -eq 0 ] || fail "solvane ended with exit code $status"
ok "solvane ended with exit code 0 after its quit button was clicked"

kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""

# Uninstall.
apt_get remove -y solvane
[ ! -e "$binary" ] || fail "$binary is still there after apt-get remove"
[ ! -e "$desktop_entry" ] || fail "$desktop_entry is still there after apt-get remove"
[ ! -e "${metainfo_files[0]}" ] || fail "${metainfo_files[0]} is still there after apt-get remove"
if package_installed solvane; then
  fail "dpkg still lists solvane as installed"
fi
ok "package removed: $binary and $desktop_entry are gone"

echo "install-test: $passed passed, 0 failed"
