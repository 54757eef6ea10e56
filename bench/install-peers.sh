#!/bin/sh
# Installs the peer programs and the display tools the start-up benchmark needs.
set -eu
SUDO=
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
    solfege minuet xterm xvfb xdotool x11-utils procps time hyperfine \
    qml-module-qtquick2 qml-module-qtquick-controls2 qml-module-qtquick-layouts \
    qml-module-qtquick-window2 qml-module-qtquick-templates2 libqt5svg5 \
    pulseaudio linux-perf libbenchmark-dev
