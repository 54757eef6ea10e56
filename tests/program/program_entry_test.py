#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The built program, started as a user starts it, on a display of its own.

Usage: program_entry_test.py PROGRAM CASE, CASE being
  no-device   the no-device box comes first; the MIDI trace gets the 16
              all-notes-off messages when the quit button ends the program
  error-box   a results file that cannot be written: the quit button shows the
              error box and the window stays; once the file can be written the
              quit button ends the program and the line is there
  export      --export-historique writes the history as CSV with no display,
              and an unwritable target gives a French error and exit code 1
  jack-restarts  a private JACK server stopped three times during a question
              and started again: the program goes on, a key is answered on the
              computer keyboard while each server is away, the program is back
              on each new server, the question is finished (names on the grid
              with the arrow keys) and the results line counts its 14 answers
  options     --help and --version answer on the terminal with no display;
              an unknown option is refused with exit code 2
  diagnostic  --diagnostic tells, with no display, what the program sees of
              the sound: without a JACK server and then with a private one
              where a MIDI source plays (the source is among the keyboards
              heard), with a configured output that is absent and none
  revision    --revision over a history where RE major was missed last: the
              first question sounds RE, and the series line says "Révision"
  signal-TERM, signal-HUP, signal-INT
              the signal, sent while the tonic of a question sounds, ends the
              program as the quit button does: the results line, the series
              finished in the history, the 16 all-notes-off messages, exit code 0
  nohup       started as under nohup (SIGHUP ignored) from a terminal that then
              closes: the program goes on, and its quit button ends it as usual
  window-manager-close
              the main window closed by the window manager (Alt+F4 under
              openbox) during a question: the results line is written as the
              quit button writes it, and the 16 all-notes-off messages are sent
  fast-keys   the seven keys of a question typed on the computer keyboard at
              once, while the notes of the first ones still sound: every key is
              judged without waiting for another input, the name grid takes the
              focus, and the names chosen with the arrow keys finish the question
  held-key    with the X server's key repeat on: a wrong key of the picture
              held down for two seconds, then the right one, then Return held
              on the grid for the last name (the question ends, the question
              button takes the focus): each is one press, the results line
              counts one question, 14 right answers and one wrong
  locked-history
              another program holds the history locked (BEGIN EXCLUSIVE) while
              three keys are judged and the program quits: the presses wait
              beside the history, and the next start adds them, once

The machine must have no sound output for the program (the sound server is
pointed at nothing). Needs Xvfb and xdotool, xset for held-key, jackd for jack-restarts, openbox
for window-manager-close, and for
the boxes' texts a screen reader's view: dbus-launch, the AT-SPI bus and
pyatspi (scripts/setup.sh installs them all).
"""

import fcntl
import glob
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import termios
import time

WAIT_SECONDS = 30
BOX_TITLE = "Construction de gammes"
NO_DEVICE = "Aucun instrument MIDI n'a été trouvé"
QUESTION_BUTTON = (111 + 19, 436 + 18)
QUIT_BUTTON = (596 + 17, 390 + 17)
ALL_NOTES_OFF = ["%x" % (0x7BB0 + channel) for channel in range(16)]
# The screen-reader library comes with the system's Python, which may not be the first on the path.
SCREEN_READER_PYTHON = "/usr/bin/python3"
ACCESSIBILITY_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
SCREEN_READER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "screen_reader.py")


class Failure(Exception):
    pass


def xdotool(*args, check=True):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    if check and result.returncode != 0:
        raise Failure("xdotool %s failed: %s" % (" ".join(args), result.stderr.strip()))
    return result.stdout.strip()


def visible_windows(pid):
    listing = xdotool("search", "--onlyvisible", "--pid", str(pid), check=False)
    return [window for window in listing.split() if window]


# A window listed a moment ago may be gone by now: it then has no geometry and no name.
def geometry(window):
    listing = xdotool("getwindowgeometry", "--shell", window, check=False)
    values = dict(line.split("=", 1) for line in listing.splitlines() if "=" in line)
    if "WIDTH" not in values or "HEIGHT" not in values:
        return None
    return int(values["WIDTH"]), int(values["HEIGHT"])


def name(window):
    return xdotool("getwindowname", window, check=False)


def wait_for(what, condition, program):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        if program.poll() is not None:
            raise Failure("the program ended (exit code %d) while waiting for %s" % (program.returncode, what))
        found = condition()
        if found:
            return found
        time.sleep(0.1)
    raise Failure("no %s within %d s" % (what, WAIT_SECONDS))


def main_window(pid):
    return next((w for w in visible_windows(pid) if geometry(w) == (640, 480)), None)


def box(pid, main):
    return next((w for w in visible_windows(pid) if w != main and name(w) == BOX_TITLE), None)


def click(window, point):
    xdotool("mousemove", "--window", window, str(point[0]), str(point[1]), "click", "1")


def press_return(window):
    xdotool("windowfocus", "--sync", window, "key", "Return")


def wait_for_exit(program):
    try:
        return program.wait(timeout=WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end after its quit button was clicked")


def trace_messages(trace):
    with open(trace, encoding="ascii") as lines:
        return [line.split()[1] for line in lines if line.strip()]


# The results file holds its header and one series' line, which holds figures.
def check_results_line(results_file, figures):
    with open(results_file, "rb") as results:
        lines = results.read().split(b"\r\n")
    if len(lines) != 3 or figures not in lines[1]:
        raise Failure("the results file holds %r" % lines)


# The history's tables, as the program makes them (version 1).
HISTORY_TABLES = """
CREATE TABLE series (id INTEGER PRIMARY KEY AUTOINCREMENT, started_at TEXT NOT NULL, finished_at TEXT,
    scale_kind INTEGER NOT NULL, hard_level INTEGER NOT NULL, questions INTEGER, right_count INTEGER,
    wrong_count INTEGER, grade REAL);
CREATE TABLE press (id INTEGER PRIMARY KEY AUTOINCREMENT, at TEXT NOT NULL, series_id INTEGER NOT NULL,
    scale_kind INTEGER NOT NULL, hard_level INTEGER NOT NULL, tonic INTEGER NOT NULL, phase INTEGER NOT NULL,
    degree INTEGER NOT NULL, expected INTEGER NOT NULL, given INTEGER NOT NULL, is_right INTEGER NOT NULL,
    thinking_ms INTEGER NOT NULL);
PRAGMA user_version = 1;
"""
MAJOR_STEPS = [2, 4, 5, 7, 9, 11, 12]
MAJOR_NAME_OFFSETS = [2, 4, -1, 1, 3, 5, 0]
MAJOR_TONICS = range(9, 24)  # note-name indices DOb .. DO#, both levels
RE = 18
RE_NOTE_ON = "%x" % (0x5F0090 + (62 << 8))  # velocity 95, channel 1


def prepare_history(database):
    """Two clean rounds of the major tonics, then RE with a wrong key, then two more."""
    os.makedirs(os.path.dirname(database))
    connection = sqlite3.connect(database)
    connection.executescript(HISTORY_TABLES)
    connection.execute("INSERT INTO series (started_at, scale_kind, hard_level) VALUES ('2026-12-14T17:00:00.000', 1, 0)")
    order = list(MAJOR_TONICS) * 2 + [RE, 9, 10]
    rows = []
    for question, tonic in enumerate(order):
        at = "2026-12-14T17:%02d:%02d.000" % (question // 60, question % 60)
        tonic_note = 53 + (7 * tonic - 45) % 12
        if question == len(order) - 3:
            rows.append((at, 1, 1, 0, tonic, 0, 2, tonic_note + 2, tonic_note, 0, 800))
        for degree in range(2, 9):
            key = tonic_note + MAJOR_STEPS[degree - 2]
            rows.append((at, 1, 1, 0, tonic, 0, degree, key, key, 1, 800))
        for degree in range(2, 9):
            name = tonic + MAJOR_NAME_OFFSETS[degree - 2]
            rows.append((at, 1, 1, 0, tonic, 1, degree, name, name, 1, 800))
    connection.executemany("INSERT INTO press (at, series_id, scale_kind, hard_level, tonic, phase, degree, expected, "
                           "given, is_right, thinking_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
    connection.commit()
    connection.close()


def start_display(work, framebuffer=False):
    """Starts a private Xvfb display, makes it this process's DISPLAY and returns the server's process.
    With framebuffer, the screen is also the file Xvfb_screen0 (XWD format) in work."""
    display_file = os.path.join(work, "display")
    with open(display_file, "w") as display_out:
        # No reset when the last client leaves (the check below is one): a
        # program that connects while the server resets is refused.
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(display_out.fileno()), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp", "-noreset", *(["-fbdir", work] if framebuffer else [])],
                                pass_fds=(display_out.fileno(),), stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline and not open(display_file).read().strip():
            time.sleep(0.05)
        display = open(display_file).read().strip()
        if not display:
            raise Failure("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + display
        deadline = time.monotonic() + WAIT_SECONDS
        while subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True).returncode != 0:
            if time.monotonic() > deadline:
                raise Failure("the display :%s takes no connection" % display)
            time.sleep(0.05)
        return xvfb
    except BaseException:
        xvfb.terminate()
        xvfb.wait()
        raise


def start_program(program_path, work, home, log_name="program.log", options=(), more_environment=None,
                  **process_options):
    trace = os.path.join(work, "trace.txt")
    environment = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                       SOLVANE_MIDI_TRACE=trace, QT_QPA_PLATFORM="xcb",
                       PULSE_SERVER="unix:" + os.path.join(work, "no-sound-server"), JACK_NO_START_SERVER="1",
                       **(more_environment or {}))
    environment.pop("JACK_DEFAULT_SERVER", None)
    log = open(os.path.join(work, log_name), "w")
    return subprocess.Popen([program_path, *options], env=environment, stdout=log, stderr=subprocess.STDOUT,
                            **process_options), log


def stop(program, log):
    if program.poll() is None:
        program.kill()
        program.wait()
    log.close()


# Dismisses the no-device box that comes first and returns the main window.
def main_window_after_notice(program):
    notice = wait_for("no-device box", lambda: box(program.pid, None), program)
    press_return(notice)
    return wait_for("640 x 480 main window", lambda: main_window(program.pid), program)


def note_ons(trace):
    return [message for message in trace_messages(trace) if message.endswith("90")]


def note_offs(trace):
    return [message for message in trace_messages(trace) if message.endswith("80")]


# The texts of the program's alerts (message boxes) as a screen reader reads them.
def alert_texts(pid):
    listing = subprocess.run([SCREEN_READER_PYTHON, SCREEN_READER, str(pid)], capture_output=True, text=True,
                             timeout=WAIT_SECONDS)
    texts = []
    for line in listing.stdout.splitlines():
        roles, _, name = line.partition("\t")
        if "/alert/" in roles and roles.endswith("/label") and name:
            texts.append(name)
    return texts


def results_lines(home):
    path = os.path.join(home, "Ardenza", "Résultats.txt")
    if not os.path.exists(path):
        raise Failure("no results file was written")
    with open(path, "rb") as results:
        return results.read().split(b"\r\n")


def history_rows(home, sql):
    connection = sqlite3.connect(os.path.join(home, "data", "solvane", "historique.sqlite"))
    try:
        return connection.execute(sql).fetchall()
    finally:
        connection.close()


def check_ended_as_by_the_quit_button(home, trace, figures=b"Questions: 1, Justes: 0, Fausses: 0, Pas de notation"):
    """The series' line with its figures, then every note silenced."""
    lines = results_lines(home)
    if len(lines) != 3 or figures not in lines[1]:
        raise Failure("the results file holds %r" % lines)
    messages = trace_messages(trace)
    if messages[-16:] != ALL_NOTES_OFF:
        raise Failure("the trace does not end with the 16 all-notes-off messages: %s" % messages)


def run_signal(program_path, signal_name, work):
    home = os.path.join(work, "home")
    os.mkdir(home)
    trace = os.path.join(work, "trace.txt")
    program, log = start_program(program_path, work, home)
    try:
        window = main_window_after_notice(program)
        click(window, QUESTION_BUTTON)
        wait_for("the tonic's note", lambda: os.path.exists(trace) and note_ons(trace), program)
        program.send_signal(getattr(signal, "SIG" + signal_name))
        code = wait_for_exit(program)
    finally:
        stop(program, log)
    if code != 0:
        raise Failure("SIG%s ended the program with exit code %d" % (signal_name, code))
    check_ended_as_by_the_quit_button(home, trace)
    series = history_rows(home, "SELECT questions, finished_at IS NOT NULL FROM series")
    if series != [(1, 1)]:
        raise Failure("the history's series are %r, not one finished series of one question" % series)


def run_nohup(program_path, work):
    home = os.path.join(work, "home")
    os.mkdir(home)
    terminal, terminal_side = os.openpty()

    def on_the_terminal_under_nohup():
        # A session of its own whose controlling terminal is the pseudo-terminal,
        # as a shell's child is, with SIGHUP ignored as nohup leaves it.
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        signal.signal(signal.SIGHUP, signal.SIG_IGN)

    program, log = start_program(program_path, work, home, stdin=terminal_side,
                                 preexec_fn=on_the_terminal_under_nohup)
    os.close(terminal_side)
    try:
        window = main_window_after_notice(program)
        click(window, QUESTION_BUTTON)
        wait_for("the tonic's note to end", lambda: note_offs(os.path.join(work, "trace.txt")), program)
        # The terminal closes while the program waits for the student: the
        # kernel hangs it up and sends SIGHUP to its session.
        os.close(terminal)
        terminal = None
        time.sleep(1)
        if program.poll() is not None:
            raise Failure("the program ended (exit code %d) when its terminal closed" % program.returncode)
        # The series goes on: a key below the tonic is judged wrong and counted.
        xdotool("windowfocus", "--sync", window, "key", PICTURE_KEYS[53])
        click(window, QUIT_BUTTON)
        code = wait_for_exit(program)
    finally:
        if terminal is not None:
            os.close(terminal)
        stop(program, log)
    if code != 0:
        raise Failure("the quit button ended the program with exit code %d" % code)
    check_ended_as_by_the_quit_button(home, os.path.join(work, "trace.txt"), b"Questions: 1, Justes: 0, Fausses: 1")


def start_window_manager(work):
    """Starts openbox on the display; returns its process once it manages windows."""
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=open(os.path.join(work, "openbox.log"), "w"),
                               stderr=subprocess.STDOUT)
    deadline = time.monotonic() + WAIT_SECONDS
    # The desktops are a window manager's: they are counted once it runs.
    while subprocess.run(["xdotool", "get_num_desktops"], capture_output=True).returncode != 0:
        if manager.poll() is not None or time.monotonic() > deadline:
            manager.kill()
            manager.wait()
            raise Failure("openbox did not start")
        time.sleep(0.1)
    return manager


def run_window_manager_close(program_path, work):
    home = os.path.join(work, "home")
    os.mkdir(home)
    trace = os.path.join(work, "trace.txt")
    manager = start_window_manager(work)
    program, log = start_program(program_path, work, home)
    try:
        window = main_window_after_notice(program)
        click(window, QUESTION_BUTTON)
        wait_for("the tonic's note to end", lambda: note_offs(trace), program)
        xdotool("windowactivate", "--sync", window)
        xdotool("key", "alt+F4")
        code = wait_for_exit(program)
    finally:
        stop(program, log)
        manager.terminate()
        manager.wait()
    if code != 0:
        raise Failure("closing the window ended the program with exit code %d" % code)
    check_ended_as_by_the_quit_button(home, trace)


def run_locked_history(program_path, work):
    home = os.path.join(work, "home")
    os.mkdir(home)
    history = os.path.join(home, "data", "solvane", "historique.sqlite")
    waiting = os.path.join(home, "data", "solvane", "historique.en-attente.txt")

    def run_once(name, act):
        program, log = start_program(program_path, work, home, name + ".log")
        try:
            act(program, main_window_after_notice(program))
            code = wait_for_exit(program)
        finally:
            stop(program, log)
        with open(os.path.join(work, name + ".log"), errors="replace") as output:
            said = output.read()
        if code != 0:
            raise Failure("the %s run ended with exit code %d, saying:\n%s" % (name, code, said))
        return said

    def quit_at_once(program, window):
        click(window, QUIT_BUTTON)

    def answer_three_keys(program, window):
        click(window, QUESTION_BUTTON)
        # Presses held back while the question starts are judged after it, in order.
        xdotool("windowfocus", "--sync", window, "key", "z", "x", "c")
        click(window, QUIT_BUTTON)

    run_once("first", quit_at_once)
    holder = sqlite3.connect(history, isolation_level=None)
    try:
        holder.execute("BEGIN EXCLUSIVE")
        output = run_once("locked", answer_three_keys)
    finally:
        holder.close()
    if "attendent dans" not in output:
        raise Failure("the program did not say where the answers wait: %r" % output)
    with open(waiting, encoding="utf-8") as lines:
        kinds = [line.split("\t")[1] for line in lines]
    if kinds != ["press", "press", "press", "end"]:
        raise Failure("the waiting file holds %r, not three presses and the series' end" % kinds)
    if history_rows(home, "SELECT COUNT(*) FROM press") != [(0,)]:
        raise Failure("presses reached the history although it was locked")

    run_once("next", quit_at_once)
    if os.path.exists(waiting):
        raise Failure("the waiting file is still there after the next start")
    rows = history_rows(home, "SELECT s.questions, COUNT(p.id) FROM series s JOIN press p ON p.series_id = s.id "
                              "GROUP BY s.id")
    if rows != [(1, 3)]:
        raise Failure("the history holds %r, not the three presses of one finished series" % rows)


def sound_module_loaded(pid):
    """Whether the program mapped its sound module, the one library that links the sound libraries."""
    with open("/proc/%d/maps" % pid) as maps:
        return any(line.rstrip().endswith("/libsolvane-sound.so") for line in maps)


def run(program_path, case, work):
    home = os.path.join(work, "home")
    os.mkdir(home)
    trace = os.path.join(work, "trace.txt")
    results_file = os.path.join(home, "Ardenza", "Résultats.txt")
    if case == "error-box":
        os.makedirs(results_file)  # a folder where the file should be

    options = []
    if case == "revision":
        prepare_history(os.path.join(home, "data", "solvane", "historique.sqlite"))
        options.append("--revision")
    program, log = start_program(program_path, work, home, options=options)
    try:
        notice = wait_for("no-device box", lambda: box(program.pid, None), program)
        if main_window(program.pid) is not None:
            raise Failure("the main window came before the no-device box")
        # The revision case is about the tonic order; the box's text is read in the others.
        if case != "revision":
            wait_for("the no-device text read out", lambda: NO_DEVICE in alert_texts(program.pid), program)
        if not os.path.exists(trace) or trace_messages(trace):
            raise Failure("the trace file should exist and be empty before any message")
        if sound_module_loaded(program.pid):
            raise Failure("the sound module was loaded on a machine with nothing to play on")
        press_return(notice)
        window = wait_for("640 x 480 main window", lambda: main_window(program.pid), program)

        if case == "revision":
            click(window, QUESTION_BUTTON)
            wait_for("the tonic's note to end", lambda: note_offs(trace), program)
            played = note_ons(trace)
            if played[0] != RE_NOTE_ON:
                raise Failure("the first question sounded %s, not RE (%s)" % (played[0], RE_NOTE_ON))
            click(window, QUIT_BUTTON)
        elif case == "error-box":
            click(window, QUESTION_BUTTON)
            wait_for("the tonic's note to end", lambda: note_offs(trace), program)
            click(window, QUIT_BUTTON)
            error = wait_for("error box", lambda: box(program.pid, window), program)
            expected = "Impossible de créer le fichier des résultats « %s »" % results_file
            wait_for("the error read out", lambda: any(text.startswith(expected)
                                                        for text in alert_texts(program.pid)), program)
            if main_window(program.pid) != window:
                raise Failure("the main window closed although the line could not be written")
            press_return(error)
            wait_for("error box to go", lambda: box(program.pid, window) is None, program)
            os.rmdir(results_file)
            click(window, QUIT_BUTTON)
        else:
            click(window, QUIT_BUTTON)

        code = wait_for_exit(program)
        if code != 0:
            raise Failure("the program ended with exit code %d" % code)
        messages = trace_messages(trace)
        if case == "no-device" and messages != ALL_NOTES_OFF:
            raise Failure("the trace holds %s, not the 16 all-notes-off messages" % messages)
        if case == "error-box":
            if messages[-16:] != ALL_NOTES_OFF:
                raise Failure("the trace does not end with the 16 all-notes-off messages: %s" % messages)
            check_results_line(results_file, b"Questions: 1, Justes: 0, Fausses: 0, Pas de notation")
        if case == "revision":
            check_results_line(results_file, b"Gamme Majeure  R\xe9vision , Questions: 1, Justes: 0")
    finally:
        stop(program, log)


# The X key names of the picture's keys on a US keymap (the README's table of key codes).
PICTURE_KEYS = dict(zip([53, 55, 57, 59, 60, 62, 64], "zxcvbnm"))
PICTURE_KEYS.update(zip([54, 56, 58, 61, 63], "sdfhj"))
PICTURE_KEYS.update(zip([65, 67, 69, 71, 72, 74, 76], "qwertyu"))
PICTURE_KEYS.update(zip([66, 68, 70, 73, 75], "23467"))
# Note indices (FAbb = 1 ... SIx = 35, along the line of fifths) of the easy
# major tonics by pitch class, and the major scale's degrees 2 to 8 from its tonic.
EASY_MAJOR_TONICS = {0: 16, 7: 17, 2: 18, 9: 19, 5: 15, 10: 14, 3: 13}
MAJOR_NAME_STEPS = [2, 4, -1, 1, 3, 5, 0]
NAMES_START = (0, 2)  # FA, the naturals' row: where the grid's frame starts
# The program plays nothing for this long only when it waits for the student.
IDLE_SECONDS = 1.5
EXACT_SECONDS = 1.5
JACK_SERVER = "solvane-entry-%d" % os.getpid()
PROGRAM_INPUT_PORT = "Solvane input:input"


def grid_place(index):
    # Rows from the top: double sharps, sharps, naturals, flats, double flats.
    return (index - 1) % 7, (35 - index) // 7


def grid_moves(tonic_index):
    moves, place = [], NAMES_START
    for step in MAJOR_NAME_STEPS:
        target = grid_place(tonic_index + step)
        name = ["Left"] * (place[0] - target[0]) + ["Right"] * (target[0] - place[0])
        moves.append(name + ["Up"] * (place[1] - target[1]) + ["Down"] * (target[1] - place[1]) + ["Return"])
        place = target
    return moves


def jack_ports():
    listing = subprocess.run(["jack_lsp"], env=dict(os.environ, JACK_DEFAULT_SERVER=JACK_SERVER),
                             capture_output=True, text=True)
    return listing.stdout.split("\n") if listing.returncode == 0 else None


def start_jack(log):
    server = subprocess.Popen(["jackd", "--no-realtime", "-t", "10000", "-n", JACK_SERVER, "-d", "dummy", "-r",
                               "48000", "-p", "1024"], stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + WAIT_SECONDS
    while jack_ports() is None:
        if server.poll() is not None or time.monotonic() > deadline:
            raise Failure("the JACK server did not start")
        time.sleep(0.1)
    return server


def stop_jack(server, program):
    server.terminate()
    server.wait()
    # The answer that follows comes once the program has seen the server go
    # (its input thread lets the client go within milliseconds).
    time.sleep(1)
    if program.poll() is not None:
        raise Failure("the program ended (exit code %d) when the JACK server stopped" % program.returncode)


def notes_played(trace):
    # Note-on messages (status 90, velocity above 0) hold the note in their middle byte.
    return [int(m[-4:-2], 16) for m in trace_messages(trace) if len(m) == 6 and m.endswith("90")]


def press_keys(keys):
    xdotool("key", "--delay", "100", *keys)


def wait_until_idle(trace, program):
    # Each answer is given once the program waits for it, so that its sound
    # can be told apart from the one before.
    last = {"lines": -1, "since": time.monotonic()}

    def quiet():
        lines = len(trace_messages(trace))
        if lines != last["lines"]:
            last.update(lines=lines, since=time.monotonic())
        return time.monotonic() - last["since"] > IDLE_SECONDS

    wait_for("the program to wait for an answer", quiet, program)


def answer(keys, trace, program):
    played = len(trace_messages(trace))
    press_keys(keys)
    wait_for("the answer's sound", lambda: len(trace_messages(trace)) > played, program)
    wait_until_idle(trace, program)


def quit_and_check(window, program, results_file, figures):
    click(window, QUIT_BUTTON)
    code = wait_for_exit(program)
    if code != 0:
        raise Failure("the program ended with exit code %d" % code)
    check_results_line(results_file, figures)


def name_the_scale_and_quit(window, tonic, trace, program, results_file):
    """The name phase of an easy major question on the grid with the arrow keys, then
    the quit button: the results line counts the question's 14 right answers."""
    for name in grid_moves(EASY_MAJOR_TONICS[tonic % 12]):
        answer(name, trace, program)
    time.sleep(EXACT_SECONDS)
    quit_and_check(window, program, results_file, b"Questions: 1, Justes: 14, Fausses: 0")


def ask_first_question(program, trace):
    """Dismisses the no-device box, focuses the main window and clicks the question
    button; once the tonic has sounded, returns the window, the tonic and the
    seven keys of its major scale."""
    window = main_window_after_notice(program)
    xdotool("windowfocus", "--sync", window)
    click(window, QUESTION_BUTTON)
    tonic = wait_for("the tonic", lambda: next(iter(notes_played(trace)), None), program)
    wait_until_idle(trace, program)
    return window, tonic, [tonic + step for step in MAJOR_STEPS]


HOLD_SECONDS = 2


def hold_key(key):
    """Holds a key down as a hand does: the X server repeats it (as pairs of a
    release and a press with the same time stamp) until it is released."""
    xdotool("keydown", key)
    time.sleep(HOLD_SECONDS)
    xdotool("keyup", key)


def run_held_key(program_path, work):
    home = os.path.join(work, "home")
    os.mkdir(home)
    trace = os.path.join(work, "trace.txt")
    subprocess.run(["xset", "r", "on"], check=True)
    program, log = start_program(program_path, work, home)
    try:
        window, tonic, keys = ask_first_question(program, trace)
        hold_key(PICTURE_KEYS[tonic + 1])
        wait_until_idle(trace, program)
        hold_key(PICTURE_KEYS[keys[0]])
        wait_until_idle(trace, program)
        for key in keys[1:]:
            answer([PICTURE_KEYS[key]], trace, program)
        moves = grid_moves(EASY_MAJOR_TONICS[tonic % 12])
        for name in moves[:-1]:
            answer(name, trace, program)
        if moves[-1][:-1]:
            press_keys(moves[-1][:-1])
        # Return held for the last name: the question ends while it is down,
        # and its repeats go to the question button, which takes the focus.
        hold_key("Return")
        time.sleep(EXACT_SECONDS)
        wait_until_idle(trace, program)
        quit_and_check(window, program, os.path.join(home, "Ardenza", "Résultats.txt"),
                       b"Questions: 1, Justes: 14, Fausses: 1")
    finally:
        stop(program, log)


def run_jack_restarts(program_path, work):
    home = os.path.join(work, "home")
    os.mkdir(home)
    trace = os.path.join(work, "trace.txt")
    results_file = os.path.join(home, "Ardenza", "Résultats.txt")
    environment = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), SOLVANE_MIDI_TRACE=trace,
                       QT_QPA_PLATFORM="xcb", PULSE_SERVER="unix:" + os.path.join(work, "no-sound-server"),
                       JACK_NO_START_SERVER="1", JACK_DEFAULT_SERVER=JACK_SERVER)
    jack_log = open(os.path.join(work, "jackd.log"), "w")
    log = open(os.path.join(work, "program.log"), "w")
    server = start_jack(jack_log)
    program = subprocess.Popen([program_path], env=environment, stdout=log, stderr=subprocess.STDOUT)
    try:
        press_return(wait_for("no-device box", lambda: box(program.pid, None), program))
        window = wait_for("640 x 480 main window", lambda: main_window(program.pid), program)
        wait_for("the program's JACK input", lambda: PROGRAM_INPUT_PORT in (jack_ports() or []), program)
        if not sound_module_loaded(program.pid):
            raise Failure("the JACK server was heard without the sound module")
        xdotool("windowfocus", "--sync", window)
        click(window, QUESTION_BUTTON)
        tonic = wait_for("the tonic", lambda: next(iter(notes_played(trace)), None), program)
        keys = [tonic + step for step in MAJOR_STEPS]
        wait_until_idle(trace, program)
        # The server stops before the first, third and fifth keys and starts
        # again once the key is answered.
        for number, key in enumerate(keys):
            if number in (0, 2, 4):
                stop_jack(server, program)
            answer([PICTURE_KEYS[key]], trace, program)
            if number in (0, 2, 4):
                server = start_jack(jack_log)
                wait_for("the program back on the new JACK server",
                         lambda: PROGRAM_INPUT_PORT in (jack_ports() or []), program)
        name_the_scale_and_quit(window, tonic, trace, program, results_file)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        server.terminate()
        server.wait()
        # A client whose server stopped under it leaves JACK's file for it behind.
        for leftover in glob.glob("/dev/shm/jack_sem.*_%s_*" % JACK_SERVER):
            os.remove(leftover)
        log.close()
        jack_log.close()


def run_fast_keys(program_path, work):
    home = os.path.join(work, "home")
    os.mkdir(home)
    trace = os.path.join(work, "trace.txt")
    program, log = start_program(program_path, work, home)
    try:
        window, tonic, keys = ask_first_question(program, trace)
        # 100 ms apart: each key comes while the sound of the one before lasts.
        press_keys([PICTURE_KEYS[key] for key in keys])
        wait_for("every key judged without another input",
                 lambda: notes_played(trace)[1:8] == keys or None, program)
        wait_until_idle(trace, program)
        name_the_scale_and_quit(window, tonic, trace, program, os.path.join(home, "Ardenza", "Résultats.txt"))
    finally:
        stop(program, log)


def run_export(program_path, work):
    home = os.path.join(work, "home")
    os.mkdir(home)
    environment = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))
    environment.pop("DISPLAY", None)
    environment.pop("QT_QPA_PLATFORM", None)

    def export(*arguments):
        return subprocess.run([program_path, "--export-historique", *arguments], env=environment,
                              capture_output=True, text=True, timeout=WAIT_SECONDS)

    target = os.path.join(work, "historique.csv")
    done = export(target)
    if done.returncode != 0:
        raise Failure("the export ended with exit code %d: %s" % (done.returncode, done.stderr))
    with open(target, "rb") as csv:
        if csv.read() != (b"\xef\xbb\xbf"
                          b"horodatage;serie;gamme;niveau;tonique;phase;degre;attendu;donne;juste;reflexion_ms;devoir\r\n"):
            raise Failure("an empty history should export its byte-order mark and header alone")

    cannot_write = "solvane: Impossible d'écrire le fichier « %s » : %s.\n"
    file_in_the_way = os.path.join(work, "file")
    with open(file_in_the_way, "w") as in_the_way:
        in_the_way.write("not a folder")
    refusals = [
        ("a folder", [work], 1, cannot_write % (work, "c'est un dossier")),
        ("a missing folder", [os.path.join(work, "absent", "h.csv")], 1,
         cannot_write % (os.path.join(work, "absent", "h.csv"), "fichier ou dossier introuvable")),
        ("a file in place of the folder", [os.path.join(file_in_the_way, "h.csv")], 1,
         cannot_write % (os.path.join(file_in_the_way, "h.csv"), "un fichier occupe la place d'un dossier")),
        ("no argument", [], 2,
         "solvane : --export-historique demande un seul argument, le fichier CSV à écrire"
         " (« solvane --help » donne les options)\n"),
    ]
    for what, arguments, code, message in refusals:
        refused = export(*arguments)
        if (refused.returncode, refused.stderr) != (code, message):
            raise Failure("%s as the target gave exit code %d and %r, not %d and %r"
                          % (what, refused.returncode, refused.stderr, code, message))


# A session bus and an accessibility bus of the test's own, which the program
# and the screen reader find through the environment. Returns what to stop.
def start_accessibility(work):
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    os.environ["XDG_RUNTIME_DIR"] = runtime
    launched = subprocess.run(["dbus-launch", "--sh-syntax"], capture_output=True, text=True, check=True)
    values = dict(re.findall(r"(\w+)='?([^';\n]*)'?;", launched.stdout))
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = values["DBUS_SESSION_BUS_ADDRESS"]
    bus = int(values["DBUS_SESSION_BUS_PID"])
    launcher = subprocess.Popen([ACCESSIBILITY_BUS_LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
    os.environ["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    ask_address = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                   "org.a11y.Bus.GetAddress"]
    deadline = time.monotonic() + WAIT_SECONDS
    while subprocess.run(ask_address, capture_output=True).returncode != 0:
        if time.monotonic() > deadline:
            stop_accessibility(bus, launcher)
            raise Failure("the accessibility bus did not start")
        time.sleep(0.1)
    return bus, launcher


def stop_accessibility(bus, launcher):
    launcher.terminate()
    launcher.wait()
    try:
        os.kill(bus, signal.SIGTERM)
    except ProcessLookupError:
        pass


def run_on_private_display(label, run, accessibility, framebuffer=False):
    """Runs run(work) on a display of its own, with an accessibility bus when
    asked, in a fresh work folder; prints the outcome, with the program's output
    when it failed, and returns the exit code."""
    work = tempfile.mkdtemp(prefix="solvane-%s-" % label)
    xvfb = bus = None
    try:
        xvfb = start_display(work, framebuffer)
        if accessibility:
            bus = start_accessibility(work)
        run(work)
        print("passed:", label)
        return 0
    except Failure as failure:
        print("FAILED:", failure)
        log = os.path.join(work, "program.log")
        if os.path.exists(log):
            print("program output:\n" + open(log, errors="replace").read())
        return 1
    finally:
        if bus is not None:
            stop_accessibility(*bus)
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


def run_options(program_path):
    environment = dict(os.environ)
    environment.pop("DISPLAY", None)
    environment.pop("QT_QPA_PLATFORM", None)
    helped = subprocess.run([program_path, "--help"], env=environment, capture_output=True, text=True,
                            timeout=WAIT_SECONDS)
    if helped.returncode != 0 or "--revision" not in helped.stdout or "Options :" not in helped.stdout:
        raise Failure("--help gave exit code %d and %r" % (helped.returncode, helped.stdout))
    version = subprocess.run([program_path, "--version"], env=environment, capture_output=True, text=True,
                             timeout=WAIT_SECONDS)
    if version.returncode != 0 or not version.stdout.startswith("solvane "):
        raise Failure("--version gave exit code %d and %r" % (version.returncode, version.stdout))
    refused = subprocess.run([program_path, "--revisions"], env=environment, capture_output=True, text=True,
                             timeout=WAIT_SECONDS)
    if refused.returncode != 2 or "option inconnue : --revisions" not in refused.stderr:
        raise Failure("an unknown option gave exit code %d and %r" % (refused.returncode, refused.stderr))


def diagnose(program_path, work, more_environment):
    environment = dict(os.environ, HOME=os.path.join(work, "home"),
                       PULSE_SERVER="unix:" + os.path.join(work, "no-sound-server"), JACK_NO_START_SERVER="1",
                       **more_environment)
    for name in ("DISPLAY", "QT_QPA_PLATFORM", "JACK_DEFAULT_SERVER", "SOLVANE_SORTIE_MIDI"):
        if name not in more_environment:
            environment.pop(name, None)
    told = subprocess.run([program_path, "--diagnostic"], env=environment, capture_output=True, text=True,
                          timeout=WAIT_SECONDS)
    if told.returncode != 0:
        raise Failure("--diagnostic gave exit code %d: %r %r" % (told.returncode, told.stdout, told.stderr))
    return told.stdout


def expect_lines(text, lines, what):
    for line in lines:
        if "\n" + line + "\n" not in text:
            raise Failure("%s: the diagnosis lacks %r:\n%s" % (what, line, text))


def run_diagnostic(program_path, work):
    os.makedirs(os.path.join(work, "home"))
    sequencer = ("Séquenceur ALSA : présent" if os.path.exists("/dev/snd/seq")
                 else "Séquenceur ALSA : il n'y a pas de séquenceur ALSA sur cette machine")
    alone = diagnose(program_path, work, {"JACK_DEFAULT_SERVER": JACK_SERVER})
    expect_lines(alone, ["Serveur audio (PulseAudio ou PipeWire) : absent", "Module de son : chargé", sequencer,
                         "Sortie configurée ([son] sortie= ou SOLVANE_SORTIE_MIDI) : aucune",
                         "Claviers MIDI entendus :", "  aucun", "  aucun serveur JACK ne tourne"], "without JACK")
    if "Serveur JACK : en marche" in alone:
        raise Failure("without JACK, the diagnosis says that a server runs:\n" + alone)
    jack_log = open(os.path.join(work, "jackd.log"), "w")
    server = start_jack(jack_log)
    source = None
    try:
        # A MIDI source of the server: a sequencer client that plays one note.
        source = subprocess.Popen(["jack_midiseq", "piano", "48000", "0", "60", "24000"],
                                  env=dict(os.environ, JACK_DEFAULT_SERVER=JACK_SERVER, JACK_NO_START_SERVER="1"),
                                  stdout=jack_log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + WAIT_SECONDS
        while "piano:out" not in (jack_ports() or []):
            if time.monotonic() > deadline:
                raise Failure("the JACK MIDI source did not start")
            time.sleep(0.1)
        with_jack = diagnose(program_path, work, {"JACK_DEFAULT_SERVER": JACK_SERVER,
                                                  "SOLVANE_SORTIE_MIDI": "Digital Piano"})
        expect_lines(with_jack, ["Serveur JACK : en marche, écouté", "Claviers MIDI entendus :", "  piano:out",
                                 "Sortie configurée ([son] sortie= ou SOLVANE_SORTIE_MIDI) : « Digital Piano », "
                                 "introuvable parmi les sorties MIDI"], "with JACK")
        if "aucun serveur JACK ne tourne" in with_jack:
            raise Failure("with JACK, the diagnosis says that no server runs:\n" + with_jack)
    finally:
        if source is not None:
            source.terminate()
            source.wait()
        server.terminate()
        server.wait()
        jack_log.close()


def run_without_display(case, run, work_prefix):
    """Runs a case that needs no display in a work folder of its own; returns the exit code."""
    work = tempfile.mkdtemp(prefix=work_prefix)
    try:
        run(work)
        print("passed:", case)
        return 0
    except Failure as failure:
        print("FAILED:", failure)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    program_path, case = sys.argv[1], sys.argv[2]
    if case == "diagnostic":
        if shutil.which("jackd") is None or shutil.which("jack_midiseq") is None:
            print("jackd is missing (scripts/setup.sh installs it)")
            return 1
        return run_without_display(case, lambda work: run_diagnostic(program_path, work), "solvane-diagnostic-")
    if case == "options":
        return run_without_display(case, lambda work: run_options(program_path), "solvane-options-")
    if case == "export":
        return run_without_display(case, lambda work: run_export(program_path, work), "solvane-export-")
    needed = {"jack-restarts": ("jackd", "jack_lsp"), "window-manager-close": ("openbox",),
              "held-key": ("xset",)}.get(case, ())
    for tool in ("Xvfb", "xdotool") + needed:
        if shutil.which(tool) is None:
            print("%s is missing (scripts/setup.sh installs it)" % tool)
            return 1

    def run_case(work):
        if case == "jack-restarts":
            run_jack_restarts(program_path, work)
        elif case.startswith("signal-"):
            run_signal(program_path, case[len("signal-"):], work)
        elif case == "locked-history":
            run_locked_history(program_path, work)
        elif case == "fast-keys":
            run_fast_keys(program_path, work)
        elif case == "nohup":
            run_nohup(program_path, work)
        elif case == "window-manager-close":
            run_window_manager_close(program_path, work)
        elif case == "held-key":
            run_held_key(program_path, work)
        else:
            run(program_path, case, work)

    return run_on_private_display(case, run_case, accessibility=case in ("no-device", "error-box"))


if __name__ == "__main__":
    sys.exit(main())
