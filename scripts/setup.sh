#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when
# they are missing. Uses sudo only when not already root.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev librtmidi-dev libfluidsynth-dev
  timgm6mb-soundfont fonts-comic-neue fonts-liberation2 fonts-dejavu-core
  googletest libgtest-dev libbenchmark-dev
  pulseaudio
  xvfb xdotool python3 dbus-x11 at-spi2-core python3-pyatspi
  jackd2 libjack-jackd2-dev libasound2-plugins
  libsqlite3-dev
  locales
  qt6-translations-l10n
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The French locale lets the tests check the results line with a decimal comma.
if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
  as_root sed -i 's/^# *fr_FR.UTF-8 UTF-8/fr_FR.UTF-8 UTF-8/' /etc/locale.gen
  as_root locale-gen >/dev/null
fi
