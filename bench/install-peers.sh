#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the peer programs and the display tools the start-up benchmark needs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/packages.sh"
install_packages \
    solfege minuet xterm xvfb xdotool x11-utils procps time hyperfine \
    qml-module-qtquick2 qml-module-qtquick-controls2 qml-module-qtquick-layouts \
    qml-module-qtquick-window2 qml-module-qtquick-templates2 libqt5svg5 \
    pulseaudio linux-perf libbenchmark-dev
