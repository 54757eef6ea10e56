#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up and resident memory of solvane beside bare Qt Widgets programs.

The bare programs are the floor that every Qt Widgets program pays:
bare_window_bench (QApplication, one frameless 640 x 480 QLabel, show, exec)
and bare_box_bench (QApplication and the no-device box, with the same title,
text and button, exec). They and solvane run alternately on one Xvfb display
without a window manager, timed as startup.py times them (X polled through
libX11 for a viewable window of the process):

- bare: start -> its 640 x 480 window;
- bare box: start -> its box;
- solvane, no sound device: start -> its first window, the "Aucun instrument
  MIDI" box; then Return -> the 640 x 480 main window (printed too: start ->
  box plus Return -> main window, the scripted focus and key press left out);
- solvane with its built-in synthesizer on a private PulseAudio null sink:
  start -> the main window (no box).

Resident memory (VmRSS of the process group) is read 3 s after the window of
every run; with the synthesizer it is read again 1 s after a click on the
question button has sounded a note, so that the SoundFont and the open audio
output are counted.

With --before PATH, a second build of solvane (the same program before a
change) runs in the same alternation, with and without the synthesizer, and
the report compares the two.

Usage: bench/startup_vs_qt.py [--runs 7] [--binary PATH] [--bare PATH] [--bare-box PATH]
       [--before PATH] [--pulse-server ADDRESS | --no-synth] [--json FILE]
Needs: Xvfb, xdotool, pulseaudio (bench/install-peers.sh).
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import startup as common  # noqa: E402  (the X polling and process handling of startup.py)

HERE = os.path.dirname(os.path.abspath(__file__))
NOTE_SOUNDING_S = 1.0
# Centre of the question button in the main window.
QUESTION_BUTTON = (130, 454)
START_GOAL = 1.2
BOX_START_GOAL = 1.1
NO_DEVICE_MEMORY_GOAL_MIB = 5.0
SYNTH_MEMORY_GOAL_MIB = 20.0


def rss_mib(proc):
    return sum(common.read_status(pid, "VmRSS") for pid in common.group_pids(proc.pid)) / 1024


def main_window(display, proc):
    return next(window for window, size in display.visible(proc.pid) if common.is_main(window, size))


class Bare(common.Program):
    def until_shown(self, display, proc, t0):
        t, _ = common.wait_for(display, proc, common.is_main)
        return {"first_frame_ms": (t - t0) * 1000}


class BareBox(common.Program):
    def until_shown(self, display, proc, t0):
        t, _ = common.wait_for(display, proc, common.is_box)
        return {"first_frame_ms": (t - t0) * 1000}


class NoDevice(common.Ours):
    def until_shown(self, display, proc, t0):
        figures = super().until_shown(display, proc, t0)
        figures["first_frame_ms"] = figures.pop("box_ms")
        figures["box_and_main_ms"] = figures.pop("total_minus_dismiss_ms")
        return figures


class WithSynth(common.OursWithSynth):
    def until_shown(self, display, proc, t0):
        figures = super().until_shown(display, proc, t0)
        figures["first_frame_ms"] = figures.pop("first_window_ms")
        return figures

    def after_note(self, display, proc):
        """Resident memory once a note has sounded: the SoundFont is in and the output open."""
        x, y = QUESTION_BUTTON
        subprocess.run(["xdotool", "mousemove", "--window", main_window(display, proc), str(x), str(y), "click", "1"],
                       env={**os.environ, "DISPLAY": display.name}, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        time.sleep(NOTE_SOUNDING_S)
        return {"rss_after_note_mib": rss_mib(proc)}


def measured_run(program, display, home):
    t0 = time.perf_counter()
    proc = program.start(display, home)
    try:
        figures = program.until_shown(display, proc, t0)
        time.sleep(common.MEMORY_DELAY_S)
        figures["rss_mib"] = rss_mib(proc)
        if isinstance(program, WithSynth):
            figures.update(program.after_note(display, proc))
        return figures
    finally:
        common.stop(proc)


def start_pulse(folder):
    out = subprocess.run([os.path.join(HERE, "pulse-null-sink.sh"), folder], check=True, capture_output=True, text=True)
    return out.stdout.strip().splitlines()[-1]


def stop_pulse(folder):
    subprocess.run(["pulseaudio", "--kill"], env={**os.environ, "PULSE_RUNTIME_PATH": os.path.join(folder, "pulse"),
                                                  "XDG_RUNTIME_DIR": folder}, check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def report(medians):
    bare = medians["bare"]
    print("\nmedians (ms, MiB)")
    for name, figures in medians.items():
        print(f"  {name}: " + ", ".join(f"{k}={v:.1f}" for k, v in figures.items()))
    print("\nratios to the bare Qt window")
    verdict = lambda met: "met" if met else "NOT MET"  # noqa: E731
    ours = medians["solvane"]
    start = ours["first_frame_ms"] / bare["first_frame_ms"]
    print(f"  first frame, no device (start -> box) / bare = {start:.2f}"
          f"   goal <= {START_GOAL}: {verdict(start <= START_GOAL)}")
    box = ours["first_frame_ms"] / medians["bare box"]["first_frame_ms"]
    print(f"  first frame, no device (start -> box) / bare box = {box:.2f}"
          f"   goal <= {BOX_START_GOAL}: {verdict(box <= BOX_START_GOAL)}")
    print(f"    (start -> box + Return -> main window / bare = {ours['box_and_main_ms'] / bare['first_frame_ms']:.2f})")
    memory = ours["rss_mib"] - bare["rss_mib"]
    print(f"  memory, no device - bare = {memory:+.1f} MiB"
          f"   goal <= +{NO_DEVICE_MEMORY_GOAL_MIB:.0f}: {verdict(memory <= NO_DEVICE_MEMORY_GOAL_MIB)}")
    memory = ours["rss_mib"] - medians["bare box"]["rss_mib"]
    print(f"  memory, no device - bare box = {memory:+.1f} MiB"
          f"   goal <= +{NO_DEVICE_MEMORY_GOAL_MIB:.0f}: {verdict(memory <= NO_DEVICE_MEMORY_GOAL_MIB)}")
    if "solvane+synth" in medians:
        synth = medians["solvane+synth"]
        start = synth['first_frame_ms'] / bare['first_frame_ms']
        print(f"  first frame, synthesizer (start -> main window) / bare = {start:.2f}"
              f"   goal <= {START_GOAL}: {verdict(start <= START_GOAL)}")
        memory = max(synth["rss_mib"], synth["rss_after_note_mib"]) - bare["rss_mib"]
        print(f"  memory, synthesizer open with its SoundFont (after a note) - bare = {memory:+.1f} MiB"
              f"   goal <= +{SYNTH_MEMORY_GOAL_MIB:.0f}: {verdict(memory <= SYNTH_MEMORY_GOAL_MIB)}")
    for name in ("solvane", "solvane+synth"):
        if "before " + name not in medians or name not in medians:
            continue
        after, before = medians[name], medians["before " + name]
        print(f"\n{name}, this build against the build before")
        for key in after:
            print(f"  {key}: {after[key]:.1f} against {before[key]:.1f} ({after[key] - before[key]:+.1f})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--binary", default=os.path.join(HERE, "..", "build-bench", "app", "solvane"))
    parser.add_argument("--bare", default=os.path.join(HERE, "..", "build-bench", "bench", "bare_window_bench"))
    parser.add_argument("--bare-box", default=os.path.join(HERE, "..", "build-bench", "bench", "bare_box_bench"))
    parser.add_argument("--before", help="a build of solvane from before a change, run in the same alternation")
    parser.add_argument("--display", default=":96")
    parser.add_argument("--pulse-server", help="PulseAudio server for the synthesizer runs; by default a private "
                        "one with a null sink is started (bench/pulse-null-sink.sh) and stopped at the end")
    parser.add_argument("--no-synth", action="store_true", help="leave out the runs with the synthesizer")
    parser.add_argument("--json", help="write every figure to this file")
    args = parser.parse_args()

    # Without a device no sound server may be reachable.
    os.environ.pop("PULSE_SERVER", None)
    builds = [("", os.path.abspath(args.binary))]
    if args.before:
        builds.append(("before ", os.path.abspath(args.before)))
    programs = [Bare("bare", [os.path.abspath(args.bare)]), BareBox("bare box", [os.path.abspath(args.bare_box)])]
    programs += [NoDevice(prefix + "solvane", [binary]) for prefix, binary in builds]
    pulse_folder = None
    if not args.no_synth:
        server = args.pulse_server
        if server is None:
            pulse_folder = tempfile.mkdtemp(prefix="startup-vs-qt-pulse-")
            server = start_pulse(pulse_folder)
        programs += [WithSynth(prefix + "solvane+synth", [binary], {"PULSE_SERVER": server}) for prefix, binary in builds]

    home = tempfile.mkdtemp(prefix="startup-vs-qt-home-")
    xvfb = subprocess.Popen(["Xvfb", args.display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    results = {program.name: [] for program in programs}
    try:
        time.sleep(1.0)
        display = common.XDisplay(args.display)
        # One untimed run each: first-run set-up and a warm file cache.
        for program in programs:
            proc = program.start(display, home)
            try:
                program.until_shown(display, proc, time.perf_counter())
            finally:
                common.stop(proc)
        for run in range(args.runs):
            for program in programs:
                figures = measured_run(program, display, home)
                results[program.name].append(figures)
                print(f"run {run + 1} {program.name}: " + ", ".join(f"{k}={v:.1f}" for k, v in figures.items()),
                      flush=True)
                time.sleep(0.5)
    finally:
        common.stop(xvfb)
        shutil.rmtree(home, ignore_errors=True)
        if pulse_folder:
            stop_pulse(pulse_folder)
            shutil.rmtree(pulse_folder, ignore_errors=True)

    medians = {name: {key: statistics.median(r[key] for r in runs) for key in runs[0]}
               for name, runs in results.items()}
    report(medians)
    if args.json:
        with open(args.json, "w") as out:
            json.dump({"runs": results, "medians": medians}, out, indent=2)


if __name__ == "__main__":
    sys.exit(main())
