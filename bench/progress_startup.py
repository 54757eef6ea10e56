#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start of solvane-progres to its first window, over a history of 100 000 presses and over none.

The history is written by progress_window_bench (a simulated student through the real
recorder); the program is then started in alternation with the history and with an empty
data folder, on one Xvfb display without a window manager, and timed as bench/startup.py
times programs: from the spawn to a viewable window of the process.

Usage: bench/progress_startup.py [--runs N] [--build DIR] [--presses N] [--display :N]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup import Program, XDisplay, stop, time_in_alternation  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build-bench"))
    parser.add_argument("--presses", type=int, default=100000)
    parser.add_argument("--display", default=":96")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="progress-startup-")
    full = os.path.join(work, "full")
    empty = os.path.join(work, "empty")
    os.makedirs(empty)
    subprocess.run([os.path.join(build, "bench", "progress_window_bench"), "--fill", str(args.presses),
                    os.path.join(full, "solvane", "historique.sqlite")], check=True, stdout=subprocess.DEVNULL,
                   env={**os.environ, "QT_QPA_PLATFORM": "offscreen"})
    binary = os.path.join(build, "app", "solvane-progres")
    programs = [Program(f"{args.presses} presses", [binary], {"XDG_DATA_HOME": full}),
                Program("empty history", [binary], {"XDG_DATA_HOME": empty})]

    xvfb = subprocess.Popen(["Xvfb", args.display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        time.sleep(1.0)
        results = time_in_alternation(programs, XDisplay(args.display), work, args.runs)
    finally:
        stop(xvfb)
        shutil.rmtree(work, ignore_errors=True)
    for name, runs in results.items():
        values = [figures["first_window_ms"] for figures in runs]
        print(f"{name}: median {statistics.median(values):.0f} ms, best {min(values):.0f}, worst {max(values):.0f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
