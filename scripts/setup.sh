#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, running and testing need, when
# they are missing. Uses sudo only when not already root.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev librtmidi-dev libfluidsynth-dev
  timgm6mb-soundfont fonts-comic-neue fonts-liberation2 fonts-dejavu-core
  googletest libgtest-dev libbenchmark-dev
  pulseaudio
  xvfb xdotool x11-utils x11-xserver-utils openbox python3 dbus-x11 at-spi2-core python3-pyatspi
  jackd2 libjack-jackd2-dev libasound2-plugins
  libsqlite3-dev
  locales
  qt6-translations-l10n
  lintian appstream desktop-file-utils man-db
  musescore3 poppler-utils
)

source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
install_packages "${packages[@]}"

# The French locale lets the tests check the results line with a decimal comma.
if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
  as_root sed -i 's/^# *fr_FR.UTF-8 UTF-8/fr_FR.UTF-8 UTF-8/' /etc/locale.gen
  as_root locale-gen >/dev/null
fi
