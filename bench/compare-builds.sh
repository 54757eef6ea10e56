#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the timing benchmarks of two Release trees in alternation, so that both
# meet the same machine: note lengths, press to note-on, the built-in
# synthesizer's latency, the MIDI input and a played key to its judged sound.
# Each benchmark prints its own table; compare them line by line.
# Usage: bench/compare-builds.sh BEFORE_TREE AFTER_TREE [ROUNDS]   (default 2 rounds)
# Needs jackd and a PulseAudio server with a null sink (bench/pulse-null-sink.sh),
# started here when PULSE_SERVER is not set.
set -euo pipefail
cd "$(dirname "$0")/.."

before="$1" after="$2" rounds="${3:-2}"
if [ -z "${PULSE_SERVER:-}" ]; then
  PULSE_SERVER="$(bench/pulse-null-sink.sh "$(mktemp -d)" | tail -n 1)"
  export PULSE_SERVER
fi
export QT_QPA_PLATFORM=offscreen

benchmarks=("midi_timing_bench 20" "press_to_note_bench 4" "synth_latency_bench 20"
            "midi_input_bench 200 64" "played_to_sound_bench 8 64")
for round in $(seq "$rounds"); do
  for benchmark in "${benchmarks[@]}"; do
    for tree in "$before" "$after"; do
      echo "=== round $round, $tree: $benchmark"
      # shellcheck disable=SC2086  # the benchmark's name and its arguments
      "$tree/bench/"$benchmark
    done
  done
done
