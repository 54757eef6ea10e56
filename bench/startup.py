#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up time, resident memory and idle cost of solvane beside its peers.

Everything runs on one Xvfb display without a window manager, so every
program is measured the same way: from the moment it is started until X
reports a visible window of the expected kind (polled through libX11; the key press goes through xdotool).

Usage: bench/startup.py [--runs N] [--binary PATH] [--display :N] [--only NAMES] [--revision-history FILE]
Needs: Xvfb, xdotool, solfege, minuet, xterm (see bench/install-peers.sh).
"""

import argparse
import ctypes
import ctypes.util
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

POLL_S = 0.005
TIMEOUT_S = 60.0
MEMORY_DELAY_S = 3.0
IDLE_WINDOW_S = 10.0
BOX_TITLE = "Construction de gammes"
MAIN_SIZE = (640, 480)
MIN_PEER_SIZE = (200, 150)  # a peer's main window, not a helper or a tooltip
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class XDisplay:
    """A direct libX11 connection: polling costs no process start-up, so it disturbs the timed program less."""

    class Attributes(ctypes.Structure):
        _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                    ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                    ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                    ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                    ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                    ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                    ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                    ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                    ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                    ("screen", ctypes.c_void_p)]

    IS_VIEWABLE = 2
    XA_CARDINAL = 6

    def __init__(self, name):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                      ctypes.POINTER(ctypes.c_uint)]
        self.x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(self.Attributes)]
        self.x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                              ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                              ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                              ctypes.POINTER(ctypes.c_void_p)]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.handle = self.x.XOpenDisplay(name.encode())
        if not self.handle:
            raise RuntimeError(f"cannot open display {name}")
        # A window that vanishes between listing and asking raises BadWindow: ignore it.
        self.handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        self.x.XSetErrorHandler(self.handler)
        self.name = name
        self.root = self.x.XDefaultRootWindow(self.handle)
        self.pid_atom = self.x.XInternAtom(self.handle, b"_NET_WM_PID", 0)

    def window_pid(self, window):
        kind, fmt, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self.x.XGetWindowProperty(self.handle, window, self.pid_atom, 0, 1, 0, self.XA_CARDINAL,
                                           ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count),
                                           ctypes.byref(after), ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value else None
        self.x.XFree(data)
        return pid

    def visible(self, pid):
        """(window id, (width, height)) of every viewable top-level window of pid."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        self.x.XSync(self.handle, 0)
        if not self.x.XQueryTree(self.handle, self.root, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        windows = [children[i] for i in range(count.value)]
        if children:
            self.x.XFree(children)
        found = []
        for window in windows:
            attributes = self.Attributes()
            if not self.x.XGetWindowAttributes(self.handle, window, ctypes.byref(attributes)):
                continue
            if attributes.map_state == self.IS_VIEWABLE and self.window_pid(window) == pid:
                found.append((str(window), (attributes.width, attributes.height)))
        return found


def wait_for(display, proc, predicate):
    """Polls the visible windows of proc until predicate(window, size) holds; returns (time, window)."""
    deadline = time.perf_counter() + TIMEOUT_S
    while time.perf_counter() < deadline:
        if proc.poll() is not None:
            raise RuntimeError(f"process ended with {proc.returncode} before its window")
        for window, size in display.visible(proc.pid):
            if predicate(window, size):
                return time.perf_counter(), window
        time.sleep(POLL_S)
    raise RuntimeError("no window within the time limit")


def big_enough(_window, size):
    return size[0] >= MIN_PEER_SIZE[0] and size[1] >= MIN_PEER_SIZE[1]


def is_main(_window, size):
    return size == MAIN_SIZE


def is_box(_window, size):
    return size != MAIN_SIZE and size[0] > 0


class Program:
    def __init__(self, name, argv, env=None):
        self.name = name
        self.argv = argv
        self.env = env or {}

    def start(self, display, home):
        env = {**os.environ, "DISPLAY": display.name, "HOME": home, **self.env}
        env.pop("WAYLAND_DISPLAY", None)
        return subprocess.Popen(self.argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)

    def until_shown(self, display, proc, t0):
        """Times to the first expected window; returns a dict of figures in ms."""
        t, _ = wait_for(display, proc, big_enough)
        return {"first_window_ms": (t - t0) * 1000}


TONIC_DELAY_S = 1.0  # from the question's start to its tonic's note-on


def first_note_on(trace):
    """Whether the MIDI trace holds a note-on (status 90, velocity above 0) yet."""
    try:
        with open(trace) as lines:
            return any(len(line.split()) == 2 and line.split()[1].endswith("90") and len(line.split()[1]) == 6
                       for line in lines)
    except FileNotFoundError:
        return False


class Ours(Program):
    """With ask_first_question, Return then asks the first question on the main
    window, and the time from the main window's showing to the question's start
    is taken from its tonic's note-on in the MIDI trace (one second after the
    start), the trace polled like the windows."""

    def __init__(self, name, argv, env=None, ask_first_question=False):
        super().__init__(name, argv, env)
        self.ask_first_question = ask_first_question

    def start(self, display, home):
        if self.ask_first_question:
            self.env["SOLVANE_MIDI_TRACE"] = os.path.join(home, "trace-%d.txt" % time.monotonic_ns())
        return super().start(display, home)

    def until_shown(self, display, proc, t0):
        t_box, box = wait_for(display, proc, is_box)
        # Focus the box directly (there is no window manager) and press Return.
        subprocess.run(["xdotool", "windowfocus", "--sync", box, "key", "Return"],
                       env={**os.environ, "DISPLAY": display.name}, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        t_key = time.perf_counter()
        t_main, main = wait_for(display, proc, is_main)
        figures = {
            "box_ms": (t_box - t0) * 1000,
            "dismiss_ms": (t_key - t_box) * 1000,
            "key_to_main_ms": (t_main - t_key) * 1000,
            "total_minus_dismiss_ms": ((t_box - t0) + (t_main - t_key)) * 1000,
        }
        if self.ask_first_question:
            subprocess.run(["xdotool", "windowfocus", "--sync", main, "key", "Return"],
                           env={**os.environ, "DISPLAY": display.name}, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            t_return = time.perf_counter()
            deadline = t_return + TIMEOUT_S
            while not first_note_on(self.env["SOLVANE_MIDI_TRACE"]):
                if time.perf_counter() > deadline or proc.poll() is not None:
                    raise RuntimeError("no tonic after Return on the main window")
                time.sleep(POLL_S)
            t_asked = time.perf_counter() - TONIC_DELAY_S
            figures["main_to_question_ms"] = (t_asked - t_main) * 1000
            figures["return_to_question_ms"] = (t_asked - t_return) * 1000
            os.remove(self.env["SOLVANE_MIDI_TRACE"])
        return figures


class OursWithSynth(Program):
    """With an audio output the built-in synthesizer plays and no box is shown."""

    def until_shown(self, display, proc, t0):
        t, _ = wait_for(display, proc, is_main)
        return {"first_window_ms": (t - t0) * 1000}


def stop(proc):
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


def show_once(program, display, home):
    """Starts the program, times it to its first window and stops it; returns its figures."""
    t0 = time.perf_counter()
    proc = program.start(display, home)
    try:
        return program.until_shown(display, proc, t0)
    finally:
        stop(proc)


def time_in_alternation(programs, display, home, runs):
    """One untimed run each (first-run set-up, font caches, a warm file cache), then the
    timed rounds in alternation; returns each program's list of figures."""
    for program in programs:
        show_once(program, display, home)
    results = {program.name: [] for program in programs}
    for run in range(runs):
        for program in programs:
            figures = show_once(program, display, home)
            results[program.name].append(figures)
            print(f"run {run + 1} {program.name}: " +
                  ", ".join(f"{k}={v:.0f}" for k, v in figures.items()), flush=True)
            time.sleep(0.5)
    return results


def group_pids(pgid):
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.getpgid(int(entry)) == pgid:
                    pids.append(int(entry))
            except ProcessLookupError:
                pass
    return pids


def read_status(pid, key):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def switches(pid):
    """Voluntary + involuntary context switches of each thread of pid, by thread."""
    counts = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            counts[(pid, tid)] = (read_status(f"{pid}/task/{tid}", "voluntary_ctxt_switches")
                                  + read_status(f"{pid}/task/{tid}", "nonvoluntary_ctxt_switches"))
        except FileNotFoundError:
            pass
    return counts


def switches_between(before, after):
    """Switches made in between by the threads alive at the end (a thread that
    ended meanwhile takes its count with it and is left out)."""
    return sum(count - before.get(thread, 0) for thread, count in after.items())


def resource_figures(proc):
    """Resident memory and idle cost of the whole process group, the program being shown."""
    time.sleep(MEMORY_DELAY_S)
    pids = group_pids(proc.pid)
    rss_kib = sum(read_status(pid, "VmRSS") for pid in pids)
    ticks0 = sum(cpu_ticks(pid) for pid in pids)
    sw0 = {thread: count for pid in pids for thread, count in switches(pid).items()}
    start = time.perf_counter()
    time.sleep(IDLE_WINDOW_S)
    elapsed = time.perf_counter() - start
    ticks1 = sum(cpu_ticks(pid) for pid in pids)
    sw1 = {thread: count for pid in pids for thread, count in switches(pid).items()}
    return {
        "processes": len(pids),
        "rss_mib": rss_kib / 1024,
        "idle_cpu_pct": 100.0 * (ticks1 - ticks0) / CLOCK_TICKS / elapsed,
        "wakeups_per_s": switches_between(sw0, sw1) / elapsed,
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--binary", default=os.path.join(os.path.dirname(__file__), "..", "build-bench", "app", "solvane"))
    parser.add_argument("--display", default=":97")
    parser.add_argument("--only", default="solvane,solfege,minuet,xterm")
    parser.add_argument("--resources", action="store_true", help="also measure memory and idle cost (one run each)")
    parser.add_argument("--pulse-server", help="also run solvane with its synthesizer on this PulseAudio server "
                        "(e.g. unix:/tmp/bench-pulse/native, see bench/README.md)")
    parser.add_argument("--json", help="write every figure to this file")
    parser.add_argument("--revision-history", help="a history (historique.sqlite) that both solvane and "
                        "solvane --revision are given, timed side by side to their first question")
    args = parser.parse_args()

    programs = {
        "solvane": Ours("solvane", [os.path.abspath(args.binary)]),
        "solfege": Program("solfege", ["solfege"]),
        "minuet": Program("minuet", ["minuet"]),
        "xterm": Program("xterm", ["xterm"]),
    }
    data_home = None
    if args.revision_history:
        data_home = tempfile.mkdtemp(prefix="startup-bench-data-")
        os.makedirs(os.path.join(data_home, "solvane"))
        shutil.copy(args.revision_history, os.path.join(data_home, "solvane", "historique.sqlite"))
        programs["solvane"] = Ours("solvane", [os.path.abspath(args.binary)], {"XDG_DATA_HOME": data_home},
                                   ask_first_question=True)
        programs["solvane --revision"] = Ours("solvane --revision", [os.path.abspath(args.binary), "--revision"],
                                              {"XDG_DATA_HOME": data_home}, ask_first_question=True)
    chosen = [programs[name] for name in args.only.split(",")]
    if args.pulse_server:
        chosen.append(OursWithSynth("solvane+synth", [os.path.abspath(args.binary)],
                                    {"PULSE_SERVER": args.pulse_server}))

    home = tempfile.mkdtemp(prefix="startup-bench-home-")
    xvfb = subprocess.Popen(["Xvfb", args.display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    results = {}
    resources = {}
    try:
        time.sleep(1.0)
        display = XDisplay(args.display)
        results = time_in_alternation(chosen, display, home, args.runs)
        if args.resources:
            for program in chosen:
                proc = program.start(display, home)
                try:
                    program.until_shown(display, proc, time.perf_counter())
                    resources[program.name] = resource_figures(proc)
                finally:
                    stop(proc)
                print(f"resources {program.name}: " +
                      ", ".join(f"{k}={v:.2f}" for k, v in resources[program.name].items()), flush=True)
    finally:
        stop(xvfb)
        shutil.rmtree(home, ignore_errors=True)
        if data_home:
            shutil.rmtree(data_home, ignore_errors=True)

    print("\nmedians (ms)")
    medians = {}
    for name, runs in results.items():
        medians[name] = {key: statistics.median(r[key] for r in runs) for key in runs[0]}
        print(f"  {name}: " + ", ".join(f"{k}={v:.0f}" for k, v in medians[name].items()))
    peers = [name for name in medians if not name.startswith("solvane")]
    if "solvane" in medians and peers:
        def ratios_to_fastest(candidates, title):
            fastest = min(candidates, key=lambda name: medians[name]["first_window_ms"])
            base = medians[fastest]["first_window_ms"]
            print(f"{title}: {fastest} ({base:.0f} ms)")
            for ours in (name for name in medians if name.startswith("solvane")):
                for key, value in medians[ours].items():
                    print(f"  {ours} {key} / {fastest} = {value / base:.2f}")

        ratios_to_fastest(peers, "fastest peer")
        real_peers = [name for name in peers if name != "xterm"]
        if real_peers and real_peers != peers:
            ratios_to_fastest(real_peers, "fastest peer apart from xterm")
        lightest = min((name for name in resources if not name.startswith("solvane")),
                       key=lambda name: resources[name]["rss_mib"], default=None)
        for ours in (name for name in resources if name.startswith("solvane")):
            if lightest:
                print(f"  {ours} rss / {lightest} rss = "
                      f"{resources[ours]['rss_mib'] / resources[lightest]['rss_mib']:.2f}")
    if args.json:
        with open(args.json, "w") as out:
            json.dump({"runs": results, "medians": medians, "resources": resources}, out, indent=2)


if __name__ == "__main__":
    sys.exit(main())
