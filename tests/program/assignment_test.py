#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A class assignment through the built programs, as a teacher and a student
use them: the teacher's command line gives the class the harmonic minor at the
hard level, 10 questions, mark 14; a file planted beside it is ignored and
said once; the student's program shows the assignment, opens its items in the
menu and no others, a question is answered with the mouse, and the teacher's
exported table shows where the student stands.

Usage: assignment_test.py PROGRAM PROGRESS_PROGRAM

Starts a private display (Xvfb), a private D-Bus session and its
accessibility bus, and reads the window as a screen reader does. Needs Xvfb,
xdotool, dbus-launch (dbus-x11), at-spi2-core and python3-pyatspi
(scripts/setup.sh installs them).
"""

import datetime
import os
import pwd
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_entry_test import (ACCESSIBILITY_BUS_LAUNCHER, EXACT_SECONDS, QUESTION_BUTTON, QUIT_BUTTON,  # noqa: E402
                                WAIT_SECONDS, Failure, box, click, main_window, press_return,
                                run_on_private_display, start_program, stop, wait_for, wait_for_exit,
                                wait_until_idle, xdotool)
from screen_reader_test import application_of, walk  # noqa: E402

WINDOW_TITLE = "Construction de gammes"
SETTINGS_BUTTON = (21 + 40, 404 + 12)
# The keyboard picture and the name grid, where the window places them.
KEYBOARD = (66, 116)
GRID = (96, 279)
LETTERS = ["FA", "DO", "SOL", "RE", "LA", "MI", "SI"]
SPOKEN_ACCIDENTALS = [" double bémol", " bémol", "", " dièse", " double dièse"]
# The harmonic minor: semitones above the tonic, and places along the line of
# fifths from the tonic's name, of degrees 2 to 8.
HARMONIC_STEPS = [2, 3, 5, 7, 8, 11, 12]
HARMONIC_NAMES = [2, -3, -1, 1, -4, 5, 0]
PLANTED_ID = "29990101-000000"


def name_index(spoken):
    """The note-name index (1..35) of a name as the screen reader says it ("LA dièse")."""
    for accidental in sorted(range(5), key=lambda a: -len(SPOKEN_ACCIDENTALS[a])):
        suffix = SPOKEN_ACCIDENTALS[accidental]
        letter = spoken[:len(spoken) - len(suffix)] if suffix else spoken
        if spoken.endswith(suffix) and letter in LETTERS:
            return 1 + 7 * accidental + LETTERS.index(letter)
    raise Failure("no note name %r" % spoken)


def pitch_of_index(index):
    return 53 + (7 * index - 45) % 12


def key_point(note):
    return (KEYBOARD[0] + 21 * (note - 53) + 10, KEYBOARD[1] + 30)


def name_point(index):
    row = (35 - index) // 7
    column = index - 29 + 7 * row
    return (GRID[0] + 64 * column + 30, GRID[1] + 24 * row + 12)


def teacher(progress_path, *arguments):
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    return subprocess.run([progress_path, *arguments], env=environment, capture_output=True, text=True,
                          timeout=WAIT_SECONDS)


def plant(folder, account_file):
    """A file at a newer assignment's name that no teacher wrote: a student's
    when run as root (who can make one), else a symbolic link."""
    planted = os.path.join(folder, "devoirs", "devoir-%s.txt" % PLANTED_ID)
    with open(account_file, encoding="utf-8") as real:
        text = real.read()
    text = "\n".join("identifiant=" + PLANTED_ID if line.startswith("identifiant=")
                     else "titre=Devoir planté" if line.startswith("titre=") else line for line in text.split("\n"))
    if os.geteuid() == 0:
        with open(planted, "w", encoding="utf-8") as out:
            out.write(text)
        os.chown(planted, 65534, 65534)
        return "devoir ignoré : devoir-%s.txt : appartient à %s" % (PLANTED_ID, pwd.getpwuid(65534).pw_name)
    os.symlink(account_file, planted)
    return "devoir ignoré : devoir-%s.txt : lien symbolique" % PLANTED_ID


def run(program_path, progress_path, work):
    import pyatspi  # after the buses are set up: it connects when imported
    from gi.repository import Atspi, GLib

    Atspi.set_timeout(10000, 30000)
    folder = os.path.join(work, "classe")
    os.mkdir(folder, 0o770)
    due = (datetime.date.today() + datetime.timedelta(days=7)).isoformat()
    given = teacher(progress_path, "--classe", folder, "--nouveau-devoir", "Mineur harmonique", "--gammes",
                    "mineure-harmonique", "--niveaux", "difficile", "--questions", "10", "--note", "14",
                    "--echeance", due)
    if given.returncode != 0:
        raise Failure("the teacher's command gave exit code %d: %s" % (given.returncode, given.stderr))
    assignments = os.listdir(os.path.join(folder, "devoirs"))
    if len(assignments) != 1:
        raise Failure("the assignments folder holds %r" % assignments)
    ignored = plant(folder, os.path.join(folder, "devoirs", assignments[0]))

    home = os.path.join(work, "home")
    os.mkdir(home)
    student = {"SOLVANE_CLASSE": folder, "XDG_CONFIG_HOME": os.path.join(home, "config"),
               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"}
    refused = subprocess.run([program_path, "--gamme", "mineure-melodique-ascendante"],
                             env=dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), **student),
                             capture_output=True, text=True, timeout=WAIT_SECONDS)
    if refused.returncode != 2 or "la gamme « mineure-melodique-ascendante » n'est pas ouverte" not in refused.stderr:
        raise Failure("a kind that nothing opens gave exit code %d: %r" % (refused.returncode, refused.stderr))

    trace = os.path.join(work, "trace.txt")
    program, log = start_program(program_path, work, home, options=("--gamme", "mineure-harmonique", "--niveau",
                                                                     "difficile"), more_environment=student)
    try:
        notice = wait_for("no-device box", lambda: box(program.pid, None), program)
        press_return(notice)
        window_id = wait_for("main window", lambda: main_window(program.pid), program)

        def named(prefix):
            try:
                app = application_of(pyatspi, program.pid)
                for index in range(app.childCount if app else 0):
                    for node, _ in walk(app.getChildAtIndex(index)):
                        if node.name.startswith(prefix):
                            return node
            except (GLib.GError, NotImplementedError):
                return None
            return None

        shown = wait_for("the assignment in the window",
                         lambda: named("Devoir « Mineur harmonique » : 0/10 questions"), program)
        if "jusqu'au %s" % datetime.date.fromisoformat(due).strftime("%d/%m/%Y") not in shown.name:
            raise Failure("the assignment's line is %r" % shown.name)
        if named("Devoir « Devoir planté »") is not None:
            raise Failure("the planted assignment shows")

        click(window_id, SETTINGS_BUTTON)
        menu = wait_for("the settings menu", lambda: named("Plus difficile") and named("Plus difficile").parent,
                        program)
        items = {}
        for index in range(menu.childCount):
            item = menu.getChildAtIndex(index)
            if item is not None and item.name != "Séparateur":
                items[item.name] = item.getState().contains(pyatspi.STATE_ENABLED)
        expected = {"Gamme Majeure": True, "Gamme mineure harmonique": True,
                    "Gamme mineure (mélodique ascendant)": False, "Gamme mineure (mélodique descendant)": False,
                    "Facile": True, "Plus difficile": True, "Barème à zéro": True}
        if items != expected:
            raise Failure("the menu's items are %r" % items)
        xdotool("key", "Escape")

        # One question of the hard harmonic minor, answered with the mouse.
        click(window_id, QUESTION_BUTTON)
        arrow = wait_for("the tonic's arrow", lambda: named("Flèche de la tonique : "), program)
        tonic = name_index(arrow.name[len("Flèche de la tonique : "):].split(",")[0])
        wait_until_idle(trace, program)
        for step in HARMONIC_STEPS:
            click(window_id, key_point(pitch_of_index(tonic) + step))
            wait_until_idle(trace, program)
        for offset in HARMONIC_NAMES:
            click(window_id, name_point(tonic + offset))
            wait_until_idle(trace, program)
        time.sleep(EXACT_SECONDS)
        wait_for("the question counted", lambda: named("Devoir « Mineur harmonique » : 1/10 questions, meilleure "
                                                       "note 20/20, il en faut 14"), program)
        click(window_id, QUIT_BUTTON)
        code = wait_for_exit(program)
        if code != 0:
            raise Failure("the program ended with exit code %d" % code)
    finally:
        stop(program, log)
    output = open(os.path.join(work, "program.log"), encoding="utf-8", errors="replace").read()
    if output.count(ignored) != 1:
        raise Failure("the planted file should be said once, as %r: %r" % (ignored, output))

    table = os.path.join(work, "classe-tableau.csv")
    exported = teacher(progress_path, "--classe", folder, "--exporter", table)
    if exported.returncode != 0:
        raise Failure("the table's export gave exit code %d: %s" % (exported.returncode, exported.stderr))
    with open(table, encoding="utf-8", newline="") as exported_table:
        text = exported_table.read()
    login = pwd.getpwuid(os.geteuid()).pw_name
    row = next((line for line in text.split("\r\n") if (";%s;1;" % login) in line), None)
    if row is None or not row.endswith(";Mineur harmonique;1;10;20,0;14;non;;non"):
        raise Failure("the student's row in the teacher's table is %r in %r" % (row, text))


def main():
    program_path, progress_path = sys.argv[1], sys.argv[2]
    for tool in ("Xvfb", "xdotool", "dbus-launch", ACCESSIBILITY_BUS_LAUNCHER):
        if shutil.which(tool) is None:
            print("%s is missing (scripts/setup.sh installs it)" % tool)
            return 1
    return run_on_private_display("assignment", lambda work: run(program_path, progress_path, work),
                                  accessibility=True)


if __name__ == "__main__":
    sys.exit(main())
