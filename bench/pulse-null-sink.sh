#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts a private PulseAudio server with a null sink, so the built-in
# synthesizer has an audio output on a machine without a sound card.
# Prints the PULSE_SERVER value to give to the program (or to startup.py --pulse-server).
# Stop it with: PULSE_RUNTIME_PATH=$DIR/pulse pulseaudio --kill
set -eu
DIR=${1:-/tmp/bench-pulse}
mkdir -p "$DIR"
export XDG_RUNTIME_DIR="$DIR" PULSE_RUNTIME_PATH="$DIR/pulse"
pulseaudio -D --exit-idle-time=-1 -n -L module-null-sink \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$DIR/native" \
    --log-target="file:$DIR/log"
echo "unix:$DIR/native"
