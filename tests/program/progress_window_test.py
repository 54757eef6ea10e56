#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""solvane-progres as a user starts it, on a display of its own, read through
the accessibility bus as a screen reader reads it.

Usage: progress_window_test.py PROGRAM CASE [PICTURES], CASE being
  read-only   histories on a read-only mount, as on a read-only share or a USB
              key: one closed cleanly, one whose program ended with answers
              still in its write-ahead log; both are read whole, and their
              summary is in French ("1 réponse, 1 série")
  file-types  the "Ouvrir…", "Classe…" and "Exporter en CSV…" dialogs call a
              folder "Dossier", never "Folder"
  charts      a history of the four scale kinds, the window at its smallest
              size: every plot keeps the marks of its value axis apart; the
              window's picture goes to the folder PICTURES
  revision    "Réviser" over the user's history, whose mistakes are all in the
              harmonic minor, every kind opened: it starts the solvane of the
              program's own folder (not another one on the PATH), which
              revises the harmonic minor; a copy of the program alone in a
              folder says in French that it cannot start it

Needs Xvfb, xdotool, xprop, dbus-launch, at-spi2-core and python3-pyatspi;
read-only needs root, to mount (scripts/setup.sh installs the rest).
"""

import os
import re
import shutil
import sqlite3
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_entry_test import (ACCESSIBILITY_BUS_LAUNCHER, HISTORY_TABLES, WAIT_SECONDS, Failure,  # noqa: E402
                                box, main_window, press_return, run_on_private_display, stop, wait_for, xdotool)
from screen_reader_test import application_of, walk  # noqa: E402

WINDOW_TITLE = "Progrès en gammes"
SUMMARY = re.compile(r"^[\d  ]+ réponses?, [\d  ]+ séries?$")
# The least room between two marks of a value axis: more than a line of text,
# so that "100 %", "50 %" and "0 %" never touch.
LEAST_MARK_SPACING = 20
CHART_TITLES = {"marks": "Note de chaque série, sur 20", "degrees": "Part d'erreurs à chaque degré",
                "thinking": "Temps de réflexion moyen de chaque série"}


class History:
    """A history as the exercise writes it: series of presses of one kind."""

    def __init__(self, path):
        self.connection = sqlite3.connect(path)
        self.connection.execute("PRAGMA journal_mode = WAL")
        self.connection.executescript(HISTORY_TABLES)

    def series(self, kind, day, right_questions, wrong_keys=(), wrong_names=(), finished=True, thinking_ms=1500):
        """One series on DO (major) or LA (the minor kinds): each right question
        its 7 keys and 7 names; a wrong key or name at each degree listed."""
        started = "%sT10:00:00.000" % day
        series = self.connection.execute("INSERT INTO series (started_at, scale_kind, hard_level) VALUES (?, ?, 0)",
                                         (started, kind)).lastrowid
        tonic, note = (16, 60) if kind == 1 else (19, 57)
        rows = []
        second = 0

        def add(phase, degree, expected, given):
            nonlocal second
            second += 1
            at = "%sT10:%02d:%02d.000" % (day, second // 60, second % 60)
            rows.append((at, series, kind, tonic, phase, degree, expected, given, int(expected == given), thinking_ms))

        for degree in wrong_keys:
            add(0, degree, note + degree, note + degree + 1)
        for degree in wrong_names:
            add(1, degree, tonic + degree, tonic + degree + 7)
        for _ in range(right_questions):
            for degree in range(2, 9):
                add(0, degree, note + degree, note + degree)
            for degree in range(2, 9):
                if finished or degree < 8:
                    add(1, degree, tonic + degree, tonic + degree)
        self.connection.executemany(
            "INSERT INTO press (at, series_id, scale_kind, hard_level, tonic, phase, degree, expected, given, is_right, "
            "thinking_ms) VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)", rows)
        self.connection.commit()
        return len(rows)

    def close(self):
        self.connection.close()


def program_environment(work):
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    return dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")


def start(command, work, cwd=None):
    log = open(os.path.join(work, "program.log"), "a")
    return subprocess.Popen(command, env=program_environment(work), cwd=cwd, stdout=log,
                            stderr=subprocess.STDOUT), log


def find_window(pyatspi, program, title):
    """The program's window with that title on the accessibility bus, or None."""
    from gi.repository import GLib

    try:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is None or app.get_process_id() != program.pid:
                continue
            for window_index in range(app.childCount):
                window = app.getChildAtIndex(window_index)
                if window is not None and window.name == title:
                    return window
    except (GLib.GError, NotImplementedError):
        # Objects come and go on the bus while the program starts.
        return None
    return None


def window_on_bus(pyatspi, program, title):
    return wait_for("the window « %s » on the accessibility bus" % title,
                    lambda: find_window(pyatspi, program, title), program)


def names_in(node):
    return [child.name for child, _ in walk(node)]


def read_summary(window, program):
    """The summary line once the files are read, and the problems said."""
    summary = wait_for("the files to be read", lambda: next(
        (name for name in names_in(window) if SUMMARY.match(name) or name.startswith("Impossible de lire")), None),
        program)
    problems = [name for name in names_in(window) if name.startswith("Impossible de lire")]
    return summary, problems


def extents(node, pyatspi):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def click_at_middle(node, pyatspi):
    x, y, width, height = extents(node, pyatspi)
    xdotool("mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1")


def run_read_only(program_path, work):
    """Two histories on a mount that cannot be written, each opened alone."""
    if os.geteuid() != 0:
        print("skipped: only root can mount a folder read-only")
        return
    import pyatspi

    histories = os.path.join(work, "histories")
    os.mkdir(histories)
    one = History(os.path.join(histories, "anne.sqlite"))
    one.series(1, "2026-12-14", 0, wrong_keys=[3])
    one.close()
    if os.path.exists(os.path.join(histories, "anne.sqlite-wal")):
        raise Failure("the cleanly closed history kept its write-ahead log")
    # A program that ended without closing its history: the last answers are
    # still in the log, which comes along without SQLite's shared index.
    making = os.path.join(work, "making")
    os.mkdir(making)
    left = History(os.path.join(making, "bruno.sqlite"))
    left.connection.execute("PRAGMA wal_autocheckpoint = 0")
    presses = left.series(2, "2026-12-15", 0, wrong_keys=[2, 7])
    presses += left.series(2, "2026-12-16", 0, wrong_names=[3])
    for suffix in ("", "-wal"):
        shutil.copy(os.path.join(making, "bruno.sqlite" + suffix), histories)
    left.close()
    if os.path.getsize(os.path.join(histories, "bruno.sqlite-wal")) == 0:
        raise Failure("the history's answers are not in its write-ahead log")

    mounted = os.path.join(work, "mounted")
    os.mkdir(mounted)
    problems = []
    for name, expected in (("anne.sqlite", "1 réponse, 1 série"), ("bruno.sqlite", "%d réponses, 2 séries" % presses)):
        program, log = start(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                              'mount --bind "$1" "$2" && mount -o remount,ro,bind "$2" && exec "$3" "$2/$4"', "sh",
                              histories, mounted, program_path, name], work)
        try:
            window = window_on_bus(pyatspi, program, WINDOW_TITLE)
            summary, said = read_summary(window, program)
            if said:
                problems.append("%s on a read-only mount: %r" % (name, said))
            elif summary != expected:
                problems.append("%s: the summary reads %r, not %r" % (name, summary, expected))
        finally:
            stop(program, log)
    if problems:
        raise Failure("; ".join(problems))


def dialog_types(pyatspi, program, title):
    """The texts of a file dialog once it lists its folder, then closes it."""
    dialog = window_on_bus(pyatspi, program, title)
    texts = wait_for("the folder's listing in « %s »" % title,
                     lambda: [name for name in names_in(dialog) if name] if "Documents" in names_in(dialog) or
                     "classe" in names_in(dialog) else None, program)
    xdotool("key", "Escape")
    wait_for("« %s » to close" % title, lambda: find_window(pyatspi, program, title) is None or None, program)
    return texts


def run_file_types(program_path, work):
    import pyatspi

    home = program_environment(work)["HOME"]
    os.makedirs(os.path.join(home, "Documents", "classe"))
    problems = []

    def check(texts, title):
        if "Folder" in texts or "File Folder" in texts:
            problems.append("« %s » says Folder: %r" % (title, texts))
        if "Dossier" not in texts:
            problems.append("« %s » calls no folder « Dossier »: %r" % (title, texts))

    program, log = start([program_path], work)
    try:
        window = window_on_bus(pyatspi, program, WINDOW_TITLE)
        for button, title in (("Ouvrir…", "Ouvrir des historiques ou des exports"),
                              ("Classe…", "Choisir le dossier de classe")):
            click_at_middle(next(node for node, _ in walk(window) if node.name == button), pyatspi)
            check(dialog_types(pyatspi, program, title), title)
    finally:
        stop(program, log)

    program, log = start([program_path, "--classe", os.path.join(home, "Documents", "classe")], work, cwd=home)
    try:
        window = window_on_bus(pyatspi, program, "Classe — Progrès en gammes")
        click_at_middle(next(node for node, _ in walk(window) if node.name == "Exporter en CSV…"), pyatspi)
        title = "Exporter le tableau de la classe"
        check(dialog_types(pyatspi, program, title), title)
    finally:
        stop(program, log)
    if problems:
        raise Failure("; ".join(problems))


def read_screen(path):
    """The screen in Xvfb's frame buffer file (XWD): its width, its height and a
    function from a point to its (red, green, blue)."""
    with open(path, "rb") as screen:
        data = screen.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, colours = fields[14:17], fields[19]
    if bits_per_pixel != 32:
        raise Failure("the frame buffer has %d bits per pixel, not 32" % bits_per_pixel)
    start = header_size + 12 * colours
    shifts = [(mask & -mask).bit_length() - 1 for mask in masks]
    order = "little" if byte_order == 0 else "big"

    def rgb(x, y):
        at = start + y * bytes_per_line + 4 * x
        value = int.from_bytes(data[at:at + 4], order)
        return tuple((value & mask) >> shift for mask, shift in zip(masks, shifts))

    return width, height, rgb


def write_png(path, width, height, rgb, left, top):
    rows = b"".join(b"\0" + bytes(channel for x in range(width) for channel in rgb(left + x, top + y))
                    for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as picture:
        picture.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                      + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def grid_lines(rgb, chart):
    """The heights of a plot's horizontal grid lines: rows that are light grey
    over a third of the chart's width (smoothing may spread a line over two)."""
    x, y, width, height = chart
    grey_rows = []
    for row in range(y, y + height):
        greys = 0
        for column in range(x, x + width):
            red, green, blue = rgb(column, row)
            greys += red == green == blue and 0xC0 <= red < 0xF8
        if greys * 3 >= width:
            grey_rows.append(row)
    lines = []
    for row in grey_rows:
        if lines and row - lines[-1][-1] <= 1:
            lines[-1].append(row)
        else:
            lines.append([row])
    return [sum(rows) / len(rows) for rows in lines]


def run_charts(program_path, work, pictures):
    import pyatspi

    history_path = os.path.join(work, "quatre-gammes.sqlite")
    history = History(history_path)
    day = 1
    # Each kind improves week by week: fewer mistakes, quicker answers.
    for kind in (1, 2, 3, 4):
        for week in range(3):
            history.series(kind, "2026-11-%02d" % (day + 7 * week), 2, wrong_keys=[kind + 1, 7, 7][week:],
                           wrong_names=[3 + week] * (3 - week) * kind, thinking_ms=4200 - 900 * week - 300 * kind)
        day += 1
    history.series(3, "2026-11-26", 1, finished=False)
    history.close()

    program, log = start([program_path, history_path], work)
    try:
        window = window_on_bus(pyatspi, program, WINDOW_TITLE)
        summary, said = read_summary(window, program)
        if said:
            raise Failure("the history was not read: %r" % said)
        window_id = wait_for("the window on the display", lambda: (xdotool(
            "search", "--onlyvisible", "--pid", str(program.pid), "--name", WINDOW_TITLE, check=False) or "").split()
            or None, program)[0]
        hints = subprocess.run(["xprop", "-id", window_id, "WM_NORMAL_HINTS"], capture_output=True, text=True).stdout
        smallest = re.search(r"minimum size: (\d+) by (\d+)", hints)
        if smallest is None:
            raise Failure("the window gives no smallest size: %r" % hints)
        width, height = int(smallest.group(1)), int(smallest.group(2))
        xdotool("windowsize", "--sync", window_id, str(width), str(height))

        def charts():
            found = {}
            for node, _ in walk(window):
                for key, title in CHART_TITLES.items():
                    if node.name == title and node.childCount > 0:
                        found[key] = extents(node.getChildAtIndex(0), pyatspi)
            x, y, shown_width, shown_height = extents(window, pyatspi)
            return (found, (x, y, shown_width, shown_height)) if len(found) == 3 and (
                shown_width, shown_height) == (width, height) else None

        found, shown = wait_for("the charts at the smallest size", charts, program)
        time.sleep(1)  # the last frame drawn
        screen_width, screen_height, rgb = read_screen(os.path.join(work, "Xvfb_screen0"))
        os.makedirs(pictures, exist_ok=True)
        picture = os.path.join(pictures, "progress-window-four-kinds-smallest.png")
        write_png(picture, shown[2], shown[3], rgb, shown[0], shown[1])
        print("the window at its smallest size, %d x %d: %s" % (width, height, picture))

        problems = []
        least_lines = {"marks": 5, "degrees": 6, "thinking": 5}
        for key, chart in found.items():
            lines = grid_lines(rgb, chart)
            spacings = [later - earlier for earlier, later in zip(lines, lines[1:])]
            print("%s: chart %d x %d, grid lines at %s" % (key, chart[2], chart[3],
                                                          ", ".join("%.1f" % (line - chart[1]) for line in lines)))
            if len(lines) < least_lines[key]:
                problems.append("%s: %d grid lines, not %d" % (key, len(lines), least_lines[key]))
            elif min(spacings) < LEAST_MARK_SPACING:
                problems.append("%s: marks %.1f px apart, under %d" % (key, min(spacings), LEAST_MARK_SPACING))
        if problems:
            raise Failure("; ".join(problems))
    finally:
        stop(program, log)


def exercises_started(exercise_path):
    """The processes of that program started with --revision."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as line:
                words = line.read().split(b"\0")
            if os.path.realpath("/proc/%s/exe" % entry) == os.path.realpath(exercise_path) and b"--revision" in words:
                found.append(int(entry))
        except OSError:
            continue
    return found


def run_revision(program_path, work):
    import pyatspi
    from gi.repository import GLib

    environment = program_environment(work)
    home = environment["HOME"]
    os.makedirs(os.path.join(environment["XDG_CONFIG_HOME"], "solvane"))
    with open(os.path.join(environment["XDG_CONFIG_HOME"], "solvane", "solvane.conf"), "w") as settings:
        settings.write("[exercice]\ngammes=toutes\n")
    os.makedirs(os.path.join(home, "data", "solvane"))
    history = History(os.path.join(home, "data", "solvane", "historique.sqlite"))
    history.series(1, "2026-12-14", 6)
    history.series(2, "2026-12-15", 1, wrong_keys=[7, 7], wrong_names=[7])
    history.series(1, "2026-12-16", 6)
    history.close()
    # Another solvane first on the PATH, which must not be the one started.
    elsewhere = os.path.join(work, "elsewhere")
    os.mkdir(elsewhere)
    marker = os.path.join(work, "started-from-the-path")
    with open(os.path.join(elsewhere, "solvane"), "w") as impostor:
        impostor.write("#!/bin/sh\ntouch '%s'\n" % marker)
    os.chmod(os.path.join(elsewhere, "solvane"), 0o755)
    os.environ["PATH"] = elsewhere + os.pathsep + os.environ.get("PATH", "")

    def press_revise(program):
        window = window_on_bus(pyatspi, program, WINDOW_TITLE)
        button = wait_for("the « Réviser » button", lambda: next(
            (node for node, _ in walk(window) if node.name == "Réviser" and node.get_role_name() == "push button"
             and node.getState().contains(pyatspi.STATE_SHOWING)), None), program)
        click_at_middle(button, pyatspi)
        return window

    exercise_path = os.path.join(os.path.dirname(program_path), "solvane")
    program, log = start([program_path], work)
    started = []
    try:
        press_revise(program)
        started = wait_for("solvane --revision beside the program", lambda: exercises_started(exercise_path), program)
        exercise = started[0]

        class Started:
            pid = exercise

            @staticmethod
            def poll():
                return None if os.path.exists("/proc/%d" % exercise) else 1

            returncode = 1

        def scale_caption():
            # On a machine without sound, the no-device box comes first.
            notice = box(exercise, None) if main_window(exercise) is None else None
            if notice:
                press_return(notice)
            try:
                app = application_of(pyatspi, exercise)
                for index in range(app.childCount if app else 0):
                    for node, _ in walk(app.getChildAtIndex(index)):
                        if node.name.startswith("Gamme ") and node.get_role_name() == "label":
                            return node.name
            except (GLib.GError, NotImplementedError):
                return None
            return None

        caption = wait_for("the exercise's scale caption", scale_caption, Started)
        if caption != "Gamme mineure harmonique":
            raise Failure("the revision is of « %s », not of the harmonic minor where every mistake is" % caption)
        if os.path.exists(marker):
            raise Failure("the solvane on the PATH was started")
    finally:
        for pid in started:
            try:
                os.kill(pid, 9)
            except ProcessLookupError:
                pass
        stop(program, log)

    # Alone in a folder, the program has no exercise beside it.
    alone = os.path.join(work, "alone")
    os.mkdir(alone)
    copy = os.path.join(alone, "solvane-progres")
    shutil.copy(program_path, copy)
    program, log = start([copy], work)
    try:
        window = press_revise(program)
        expected = ("Impossible de lancer « solvane --revision » : « %s » est introuvable."
                    % os.path.join(alone, "solvane"))
        wait_for("the French message", lambda: expected in names_in(window), program)
        if os.path.exists(marker):
            raise Failure("the solvane on the PATH was started")
    finally:
        stop(program, log)


def main():
    program_path, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    for tool in ("Xvfb", "xdotool", "xprop", "dbus-launch", ACCESSIBILITY_BUS_LAUNCHER):
        if shutil.which(tool) is None:
            print("%s is missing (scripts/setup.sh installs it)" % tool)
            return 1
    cases = {"read-only": run_read_only, "file-types": run_file_types,
             "charts": lambda path, work: run_charts(path, work, sys.argv[3]), "revision": run_revision}
    return run_on_private_display("progress-" + case, lambda work: cases[case](program_path, work),
                                  accessibility=True, framebuffer=case == "charts")


if __name__ == "__main__":
    sys.exit(main())
