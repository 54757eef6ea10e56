#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The Windows installer under Wine, used as a student would, beside the Linux program.

Usage: installed_program_test.py SETUP_EXE LINUX_PROGRAM WORK

WINEPREFIX names a fresh Wine prefix (made with LANG=fr_FR.UTF-8, so that its
regional settings are French). On a private X display:
  1. the installer runs silently (/S): the programs, the Qt DLLs and plugins,
     the licences, the uninstaller and the two Start-menu entries are in place;
  2. the installed solvane.exe starts with --revision over a history where RE
     major was missed last: its no-device box comes first (Wine has no MIDI
     output the program can use), then the 640 x 480 borderless window; the
     question is asked with its button and answered with clicks, seven keys on
     the keyboard picture (the first on the computer keyboard, which Windows
     reads by scan code) and seven names on the grid; the quit button ends it;
  3. C:\\Ardenza\\Résultats.txt holds the header and the series line, byte for
     byte what the Linux program writes for the same series (the date and time
     aside, which must only have the French form), and the history in
     %LOCALAPPDATA%\\solvane holds the finished series;
  4. "Progrès en gammes" from the Start menu opens its window on that history;
  5. the uninstaller, silent too, removes the programs and the Start-menu
     entries and leaves the results file.
Screenshots of each step go to WORK.
"""

import glob
import os
import re
import sqlite3
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "program"))
from program_entry_test import (MAJOR_NAME_OFFSETS, MAJOR_STEPS, PICTURE_KEYS, QUESTION_BUTTON,  # noqa: E402
                                QUIT_BUTTON, RE, Failure, geometry, prepare_history, xdotool)

WAIT_SECONDS = 60
TITLE = "Construction de gammes"
PROGRESS_TITLE = "Progrès en gammes"
KEYBOARD_ORIGIN = (66, 116)
SEMITONE_WIDTH = 21
LOWEST_NOTE = 53
GRID_ORIGIN = (96, 279)
GRID_CELL = (64, 24)
GRID_TOP_LEFT = 29  # FAx
RE_NOTE = 62
IDLE_SECONDS = 1.5
HEADER = b"R\xe9sultat des tests"
DATE_TIME = re.compile(rb"\d\d/\d\d/\d{4} \d\d:\d\d:\d\d ")


def windows_named(title):
    listing = xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(title), check=False)
    return [window for window in listing.split() if window]


def wait_for(what, condition, program=None, seconds=WAIT_SECONDS):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if program is not None and program.poll() is not None:
            raise Failure("the program ended (exit code %d) while waiting for %s" % (program.returncode, what))
        found = condition()
        if found:
            return found
        time.sleep(0.2)
    raise Failure("no %s within %d s" % (what, seconds))


def main_window():
    return next((w for w in windows_named(TITLE) if geometry(w) == (640, 480)), None)


def notice_box():
    return next((w for w in windows_named(TITLE) if geometry(w) not in (None, (640, 480))), None)


def click(window, point):
    xdotool("mousemove", "--window", window, str(point[0]), str(point[1]), "click", "1")


def screenshot(work, name):
    dump = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
    pnm = subprocess.run(["xwdtopnm"], input=dump, capture_output=True, check=True).stdout
    png = subprocess.run(["pnmtopng"], input=pnm, capture_output=True, check=True).stdout
    with open(os.path.join(work, name + ".png"), "wb") as picture:
        picture.write(png)


def trace_messages(trace):
    if not os.path.exists(trace):
        return []
    with open(trace, encoding="ascii") as lines:
        return [line.split()[1] for line in lines if line.strip()]


def note_ons(trace):
    return [int(m[-4:-2], 16) for m in trace_messages(trace) if len(m) == 6 and m.endswith("90")]


def wait_until_idle(trace, program):
    # An answer is given once the program waits for it, as in the Linux tests.
    last = {"lines": -1, "since": time.monotonic()}

    def quiet():
        lines = len(trace_messages(trace))
        if lines != last["lines"]:
            last.update(lines=lines, since=time.monotonic())
        return time.monotonic() - last["since"] > IDLE_SECONDS

    wait_for("the program to wait for an answer", quiet, program)


def answer(window, point, trace, program):
    played = len(trace_messages(trace))
    if isinstance(point, str):
        xdotool("windowfocus", "--sync", window, "key", point)
    else:
        click(window, point)
    wait_for("the answer's sound", lambda: len(trace_messages(trace)) > played, program)
    wait_until_idle(trace, program)


def key_point(note):
    return (KEYBOARD_ORIGIN[0] + SEMITONE_WIDTH * (note - LOWEST_NOTE) + SEMITONE_WIDTH // 2, KEYBOARD_ORIGIN[1] + 30)


def name_point(index):
    column = (index - GRID_TOP_LEFT) % 7
    row = (GRID_TOP_LEFT + column - index) // 7
    return (GRID_ORIGIN[0] + column * GRID_CELL[0] + GRID_CELL[0] // 2,
            GRID_ORIGIN[1] + row * GRID_CELL[1] + GRID_CELL[1] // 2)


def play_series(command, environment, trace, work, label):
    """Starts a program, answers the RE major question with clicks, quits; returns its exit code."""
    log = open(os.path.join(work, label + ".log"), "w")
    program = subprocess.Popen(command, env=environment, stdout=log, stderr=subprocess.STDOUT)
    try:
        notice = wait_for("no-device box", notice_box, program)
        if main_window() is not None:
            raise Failure("%s: the main window came before the no-device box" % label)
        screenshot(work, label + "-1-no-device-box")
        xdotool("windowfocus", "--sync", notice, "key", "Return")
        window = wait_for("640 x 480 main window", main_window, program)
        time.sleep(1)
        screenshot(work, label + "-2-window")
        click(window, QUESTION_BUTTON)
        tonic = wait_for("the tonic", lambda: next(iter(note_ons(trace)), None), program)
        if tonic != RE_NOTE:
            raise Failure("%s: the question sounded %d, not RE (%d)" % (label, tonic, RE_NOTE))
        wait_until_idle(trace, program)
        first, *others = [RE_NOTE + step for step in MAJOR_STEPS]
        answer(window, PICTURE_KEYS[first], trace, program)
        for key in others:
            answer(window, key_point(key), trace, program)
        for offset in MAJOR_NAME_OFFSETS:
            answer(window, name_point(RE + offset), trace, program)
        screenshot(work, label + "-3-answered")
        click(window, QUIT_BUTTON)
        return program.wait(timeout=WAIT_SECONDS)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        log.close()


def results_lines(path):
    with open(path, "rb") as results:
        return results.read().split(b"\r\n")


def series_part(lines, label):
    """The series line without its date and time, once the file's form is checked."""
    if len(lines) != 3 or lines[0] != HEADER or lines[2] != b"":
        raise Failure("%s: the results file holds %r, not the header and one line" % (label, lines))
    stamp = DATE_TIME.match(lines[1])
    if stamp is None:
        raise Failure("%s: the series line %r does not start with a French date and time" % (label, lines[1]))
    return lines[1][stamp.end():]


def run_linux(linux_program, work):
    home = os.path.join(work, "linux-home")
    trace = os.path.join(work, "linux-trace.txt")
    prepare_history(os.path.join(home, "data", "solvane", "historique.sqlite"))
    environment = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), LC_ALL="fr_FR.UTF-8",
                       SOLVANE_MIDI_TRACE=trace, QT_QPA_PLATFORM="xcb",
                       PULSE_SERVER="unix:" + os.path.join(work, "no-sound-server"), JACK_NO_START_SERVER="1")
    code = play_series([linux_program, "--revision"], environment, trace, work, "linux")
    if code != 0:
        raise Failure("the Linux program ended with exit code %d" % code)
    return results_lines(os.path.join(home, "Ardenza", "Résultats.txt"))


def unix_to_wine(path):
    return "Z:" + path.replace("/", "\\")


def run_windows(setup, work):
    prefix = os.environ["WINEPREFIX"]
    drive = os.path.join(prefix, "drive_c")
    installed = os.path.join(drive, "Program Files", "Solvane")
    links = os.path.join(drive, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs")

    if subprocess.run(["wine", setup, "/S"], timeout=300).returncode != 0:
        raise Failure("the silent installation failed")
    subprocess.run(["wineserver", "--wait"])
    for part in ["bin/solvane.exe", "bin/solvane-progres.exe", "bin/qt.conf", "bin/Qt6Core.dll", "bin/Qt6Gui.dll",
                 "bin/Qt6Widgets.dll", "plugins/platforms/qwindows.dll", "translations/qtbase_fr.qm",
                 "Désinstaller.exe", "LICENSE.txt", "licences/Sources.txt", "licences/Qt-copyright.txt",
                 "licences/LGPL-3.txt"]:
        if not os.path.isfile(os.path.join(installed, part)):
            raise Failure("the installation has no %s" % part)
    for link in [TITLE, PROGRESS_TITLE]:
        if not os.path.isfile(os.path.join(links, link + ".lnk")):
            raise Failure("the Start menu has no entry %r" % link)

    local = glob.glob(os.path.join(drive, "users", "*", "AppData", "Local"))
    local = [folder for folder in local if "Public" not in folder]
    if len(local) != 1:
        raise Failure("no single %%LOCALAPPDATA%% in the prefix: %r" % local)
    history = os.path.join(local[0], "solvane", "historique.sqlite")
    prepare_history(history)
    trace = os.path.join(work, "windows-trace.txt")
    environment = dict(os.environ, LANG="fr_FR.UTF-8", SOLVANE_MIDI_TRACE=unix_to_wine(trace))
    code = play_series(["wine", "C:\\Program Files\\Solvane\\bin\\solvane.exe", "--revision"], environment, trace,
                       work, "windows")
    if code != 0:
        raise Failure("solvane.exe ended with exit code %d" % code)
    connection = sqlite3.connect(history)
    try:
        finished = connection.execute("SELECT questions, right_count FROM series WHERE finished_at IS NOT NULL "
                                      "ORDER BY id DESC LIMIT 1").fetchall()
    finally:
        connection.close()
    if finished != [(1, 14)]:
        raise Failure("the history's last finished series is %r, not one question with 14 right answers" % finished)

    progress_log = open(os.path.join(work, "progress.log"), "w")
    progress = subprocess.Popen(["wine", "start", "/wait", "/unix", os.path.join(links, PROGRESS_TITLE + ".lnk")],
                                env=environment, stdout=progress_log, stderr=subprocess.STDOUT)
    try:
        window = wait_for("the progress window", lambda: next(iter(windows_named(PROGRESS_TITLE)), None))
        time.sleep(2)
        screenshot(work, "windows-4-progress")
        xdotool("windowclose", window, check=False)
    finally:
        subprocess.run(["wineserver", "-k"])
        progress.wait()
        progress_log.close()
    results = results_lines(os.path.join(drive, "Ardenza", "Résultats.txt"))

    # The uninstaller goes on from a copy of itself once it has started.
    if subprocess.run(["wine", "C:\\Program Files\\Solvane\\Désinstaller.exe", "/S"]).returncode != 0:
        raise Failure("the silent uninstallation failed")
    wait_for("the uninstallation", lambda: not os.path.exists(installed)
             and not os.path.exists(os.path.join(links, TITLE + ".lnk")))
    subprocess.run(["wineserver", "--wait"])
    if results_lines(os.path.join(drive, "Ardenza", "Résultats.txt")) != results:
        raise Failure("the uninstallation changed the results file")
    return results


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    setup, linux_program, work = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    try:
        linux = series_part(run_linux(linux_program, work), "Linux")
        windows = series_part(run_windows(setup, work), "Windows")
        if windows != linux:
            raise Failure("the series lines differ:\n  Windows %r\n  Linux   %r" % (windows, linux))
        print("The installed program wrote, as Linux does: %r" % windows)
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
