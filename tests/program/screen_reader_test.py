#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The built program read by a real screen-reader client (pyatspi, as Orca
reads it) at the start of a question: the window, its keys and its menu are
named, the name grid is a table of signs by letters, and no hidden control
names a note that the student has not found;
once the keys are found, the name grid tells the framed name when it takes the
focus and on each move of the arrow keys (case question-start). In a revision
series, each wrong press is an alert that names what was pressed, and the
prompt and the explanations say the names as they are said ("SI bémol"), not
as written ("SIb") (case spoken-names). A reader that keeps what it read hears
each wrong press as its own, the first one too (case wrong-presses). The program
answers the reader while the octave's sounds play (case bus-during-scale). The
panel's figures are told once, politely, at a question's end (case question-end).

Usage: screen_reader_test.py PROGRAM [question-start|spoken-names|wrong-presses|bus-during-scale|question-end]

Starts a private display (Xvfb), a private D-Bus session and its
accessibility bus. Needs Xvfb, xdotool, dbus-launch (dbus-x11), at-spi2-core
and python3-pyatspi (scripts/setup.sh installs them).
"""

import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_entry_test import (ACCESSIBILITY_BUS_LAUNCHER, MAJOR_NAME_OFFSETS, MAJOR_STEPS, PICTURE_KEYS, WAIT_SECONDS,  # noqa: E402
                                Failure, box, main_window, notes_played, press_keys, press_return,
                                run_on_private_display, start_program, stop, wait_for, wait_until_idle,
                                xdotool)

# The letters along the line of fifths and the signs by group of seven, as the
# names' table orders them (FAbb = 1 ... SIx = 35).
LETTERS = ["FA", "DO", "SOL", "RE", "LA", "MI", "SI"]
SIGNS = [("bb", " double bémol"), ("b", " bémol"), ("", ""), ("#", " dièse"), ("x", " double dièse")]
# The keys of one octave of the picture from FA, as a screen reader names them.
KEY_NAMES = ["FA", "FA dièse ou SOL bémol", "SOL", "SOL dièse ou LA bémol", "LA", "LA dièse ou SI bémol", "SI",
             "DO", "DO dièse ou RE bémol", "RE", "RE dièse ou MI bémol", "MI"]
SHORT_FORM = re.compile(r"\b(?:FA|DO|SOL|RE|LA|MI|SI)(?:bb|b|#|x)(?![^\W\d_])")


def spoken_name(index):
    return LETTERS[(index - 1) % 7] + SIGNS[(index - 1) // 7][1]


def name_index(spoken):
    return next(index for index in range(1, 36) if spoken_name(index) == spoken)


def key_name(note):
    return "%s, octave %d" % (KEY_NAMES[(note - 53) % 12], 1 + (note - 53) // 12)

WINDOW_TITLE = "Construction de gammes"


def walk(node, depth=0):
    """Every object under a node, with its depth."""
    yield node, depth
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child, depth + 1)


def application_of(pyatspi, pid):
    """The program's application object on the accessibility bus, or None."""
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def showing(node, pyatspi):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def press(node):
    actions = node.queryAction()
    for index in range(actions.nActions):
        if actions.getName(index).lower() == "press":
            actions.doAction(index)
            return
    raise Failure("%r has no press action" % node.name)


def check_question_start(window, pyatspi):
    problems = []
    nodes = [node for node, _ in walk(window)]
    arrows = [node for node in nodes if node.name.startswith("Flèche")]
    tonic = [node.name for node in arrows if node.name.startswith("Flèche de la tonique : ")]
    if len(tonic) != 1 or not showing(arrows[0], pyatspi):
        problems.append("the tonic's arrow is not the one arrow named and showing: %r" % [a.name for a in arrows])
    found_early = [node.name for node in arrows if node.name.startswith("Flèche du degré")]
    if found_early:
        problems.append("arrows named before their keys are found: %r" % found_early)
    hidden_named = [(node.getRoleName(), node.name) for node in nodes
                    if not showing(node, pyatspi) and node.getRoleName() == "image" and node.name]
    if hidden_named:
        problems.append("hidden pictures with names: %r" % hidden_named)

    keyboard = next((node for node in nodes if node.name == "Clavier"), None)
    if keyboard is None:
        problems.append("no keyboard")
    else:
        keys = [keyboard.getChildAtIndex(index).name for index in range(keyboard.childCount)]
        if len(keys) != 24 or keys[5] != "LA dièse ou SI bémol, octave 1" or keys[0] != "FA, octave 1":
            problems.append("the keys are named %r" % keys)
        if tonic and tonic[0] + ". Au clavier de l'ordinateur, en AZERTY : " not in keyboard.description:
            problems.append("the keyboard's description %r does not tell the tonic, then the keys"
                            % keyboard.description)

    problems += check_grid_table(nodes)

    menu = next((node for node in nodes if node.getRoleName() == "popup menu"), None)
    if menu is None or menu.name != "Paramètres":
        problems.append("the settings menu is not reachable from the window by its name")
    else:
        items = [menu.getChildAtIndex(index).name for index in range(menu.childCount)]
        if items.count("Séparateur") != 2 or any(set(item) == {"-"} for item in items):
            problems.append("the menu reads %r" % items)
    return problems


# The grid's rows by sign from the top, its columns by letter along the fifths,
# and a few of its names where they stand.
GRID_ROWS = ["double dièse", "dièse", "naturel", "bémol", "double bémol"]
GRID_COLUMNS = ["FA", "DO", "SOL", "RE", "LA", "MI", "SI"]
GRID_PLACES = {(0, 0): "FA double dièse", (1, 4): "LA dièse", (2, 1): "DO", (3, 6): "SI bémol",
               (4, 3): "RE double bémol"}


def check_grid_table(nodes):
    """The name grid read as a table: a reader says a name's row and column."""
    grid = next((node for node in nodes if node.name == "Noms des notes"), None)
    if grid is None or grid.getRoleName() != "table":
        return ["the name grid is not a table: %r" % (grid.getRoleName() if grid else None)]
    table = grid.queryTable()
    problems = []
    rows = [table.getRowDescription(row) for row in range(table.nRows)]
    columns = [table.getColumnDescription(column) for column in range(table.nColumns)]
    if rows != GRID_ROWS or columns != GRID_COLUMNS:
        problems.append("the grid's rows read %r and its columns %r" % (rows, columns))
    for (row, column), name in GRID_PLACES.items():
        cell = table.getAccessibleAt(row, column)
        index = cell.getIndexInParent() if cell else -1
        place = (table.getRowAtIndex(index), table.getColumnAtIndex(index)) if cell else None
        if cell is None or cell.name != name or cell.getRoleName() != "table cell" or place != (row, column):
            problems.append("the grid's cell (%d, %d) reads %r at %r" % (row, column, cell and cell.name, place))
    return problems


class Heard:
    """The names of the objects that an event tells of, as a reader hears them:
    the state that turns on (detail1 is 1), of the objects that `keep` keeps."""

    def __init__(self, pyatspi, main_context, event, keep=lambda source: True):
        self.names = []
        self.main_context = main_context
        self.pyatspi = pyatspi
        self.event = event
        self.keep = keep
        pyatspi.Registry.registerEventListener(self.hear, event)

    def hear(self, event):
        if event.detail1 == 1 and self.keep(event.source):
            self.names.append(event.source.name)

    def take(self):
        while self.main_context.iteration(False):
            pass
        heard, self.names = self.names, []
        return heard

    def close(self):
        self.pyatspi.Registry.deregisterEventListener(self.hear, self.event)


def focus_heard(pyatspi, main_context):
    """The objects that took the focus."""
    return Heard(pyatspi, main_context, "object:state-changed:focused")


def alerts_heard(pyatspi, main_context):
    """The texts of the alerts that showed, in order."""
    return Heard(pyatspi, main_context, "object:state-changed:showing", lambda source: source.getRoleName() == "alert")


def check_grid_announcements(window_id, program, trace, heard):
    """The seven keys of the question on the computer keyboard: the grid takes the
    focus on its frame, FA; then Up and Right move the frame to FA dièse and DO dièse."""
    tonic = notes_played(trace)[0]
    wait_until_idle(trace, program)
    xdotool("windowfocus", "--sync", window_id)
    heard.take()
    press_keys([PICTURE_KEYS[tonic + step] for step in MAJOR_STEPS])
    wait_for("the seven keys judged", lambda: len(notes_played(trace)) >= 8 or None, program)
    wait_until_idle(trace, program)
    problems = []
    told = heard.take()
    if not told or told[-1] != "FA":
        problems.append("when the grid took the focus the reader heard %r, not the framed FA last" % told)
    for key, name in (("Up", "FA dièse"), ("Right", "DO dièse")):
        press_keys([key])
        told = wait_for("the frame's move told", lambda: heard.take() or None, program)
        if told != [name]:
            problems.append("after %s the reader heard %r, not %r" % (key, told, [name]))
    return problems


def open_program(program_path, work, options=()):
    """Starts the program on the accessibility bus and finds its window and its
    question button there; returns the client, the program, its log, its trace,
    the X window and the two objects."""
    import pyatspi  # after the buses are set up: it connects when imported
    from gi.repository import Atspi, GLib

    # The program does not answer while a note or a pause runs (up to 1.5 s
    # at the start of a question): the client waits for it instead of giving
    # it up for gone after its default 0.8 s.
    Atspi.set_timeout(10000, 30000)

    home = os.path.join(work, "home")
    os.mkdir(home)
    trace = os.path.join(work, "trace.txt")
    program, log = start_program(program_path, work, home, options=options,
                                 more_environment={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"})
    try:
        notice = wait_for("no-device box", lambda: box(program.pid, None), program)
        press_return(notice)
        window_id = wait_for("main window", lambda: main_window(program.pid), program)

        def application():
            return application_of(pyatspi, program.pid)

        def question_button():
            # The program's objects come onto the bus while it starts: until
            # then a client may meet an object that is not there yet, or gone.
            try:
                app = application()
                window = next((app.getChildAtIndex(i) for i in range(app.childCount)
                               if app.getChildAtIndex(i).name == WINDOW_TITLE), None) if app else None
                if window is None or not showing(window, pyatspi):
                    return None
                button = next((node for node, _ in walk(window) if node.name == "Nouvelle question"), None)
                if button is None or button.queryAction().nActions == 0:
                    return None
                return window, button
            except (GLib.GError, NotImplementedError):
                return None

        window, question = wait_for("the question button on the accessibility bus", question_button, program)
    except BaseException:
        stop(program, log)
        raise
    return pyatspi, program, log, trace, window_id, window, question


def quit_program(window, program):
    quit_button = next(node for node, _ in walk(window) if node.name == "Quitter")
    press(quit_button)
    code = program.wait(timeout=WAIT_SECONDS)
    if code != 0:
        raise Failure("the program ended with exit code %d" % code)


def run_question_start(program_path, work):
    from gi.repository import GLib

    pyatspi, program, log, trace, window_id, window, question = open_program(program_path, work)
    try:
        if window.getRoleName() != "frame":
            raise Failure("the window's role is %r, not a frame" % window.getRoleName())
        press(question)
        wait_for("the question", lambda: any(node.name.startswith("Flèche de la tonique") and showing(node, pyatspi)
                                             for node, _ in walk(window)), program)
        problems = check_question_start(window, pyatspi)
        heard = focus_heard(pyatspi, GLib.MainContext.default())
        try:
            problems += check_grid_announcements(window_id, program, trace, heard)
        finally:
            heard.close()
        if problems:
            raise Failure("; ".join(problems))
        quit_program(window, program)
    finally:
        stop(program, log)


def check_spoken(texts, what):
    """Problems with texts that a screen reader reads: a short form left."""
    return ["%s still has a written short form: %r" % (what, text) for text in texts if SHORT_FORM.search(text)]


def run_spoken_names(program_path, work):
    """A revision series of the major scale, on its first question: a wrong key,
    the seven keys, a wrong name. Each wrong press is an alert naming what was
    pressed, then its explanation; everything is said with spoken names."""
    from gi.repository import GLib

    pyatspi, program, log, trace, _, window, question = open_program(program_path, work, options=["--revision"])
    try:
        heard = alerts_heard(pyatspi, GLib.MainContext.default())
        try:
            problems = []
            press(question)
            wait_for("the tonic", lambda: notes_played(trace) or None, program)
            wait_until_idle(trace, program)
            tonic = notes_played(trace)[0]
            keyboard = next(node for node, _ in walk(window) if node.name == "Clavier")
            arrow = re.search(r"Flèche de la tonique : (.*?), octave \d\.", keyboard.description)
            if arrow is None:
                raise Failure("the keyboard's description %r does not name the tonic" % keyboard.description)
            tonic_name = arrow.group(1)
            tonic_index = name_index(tonic_name)
            heard.take()

            # The tonic's own key: the scale goes up, so it is wrong for the second degree.
            press(keyboard.getChildAtIndex(tonic - 53))
            told = wait_for("the wrong key's alerts", lambda: heard.take() or None, program)
            wait_until_idle(trace, program)
            told += heard.take()
            verdict = "Faux : %s." % key_name(tonic)
            if not told or told[0] != verdict:
                problems.append("after a wrong key the reader heard %r, not %r first" % (told, verdict))
            explanation = "La gamme monte : la touche suivante est au-dessus de %s, c'est %s." % (
                tonic_name, spoken_name(tonic_index + 2))
            if explanation not in told:
                problems.append("the wrong key's explanation was heard as %r, not %r" % (told, explanation))
            problems += check_spoken(told, "the wrong key's alerts")

            for step in MAJOR_STEPS:
                press(keyboard.getChildAtIndex(tonic + step - 53))
                wait_until_idle(trace, program)
            prompt = next((node.name for node, _ in walk(window)
                           if node.name.startswith("La gamme commence sur un ")), None)
            expected_prompt = "La gamme commence sur un %s. Trouvez les autres notes." % tonic_name
            if prompt != expected_prompt:
                problems.append("the name prompt reads %r, not %r" % (prompt, expected_prompt))
            heard.take()

            # A sharp that is neither the second degree nor on the tonic's letter.
            grid = next(node for node, _ in walk(window) if node.name == "Noms des notes")
            wrong_name = next(spoken_name(index) for index in range(22, 29)
                              if index != tonic_index + 2 and (index - tonic_index) % 7 != 0)
            item = next(grid.getChildAtIndex(i) for i in range(grid.childCount)
                        if grid.getChildAtIndex(i).name == wrong_name)
            press(item)
            told = wait_for("the wrong name's alerts", lambda: heard.take() or None, program)
            wait_until_idle(trace, program)
            told += heard.take()
            verdict = "Faux : %s." % wrong_name
            if not told or told[0] != verdict:
                problems.append("after a wrong name the reader heard %r, not %r first" % (told, verdict))
            if not any(wrong_name in text for text in told[1:]):
                problems.append("no explanation naming %r was heard: %r" % (wrong_name, told))
            problems += check_spoken(told, "the wrong name's alerts")
            if problems:
                raise Failure("; ".join(problems))
        finally:
            heard.close()
        quit_program(window, program)
    finally:
        stop(program, log)


def read_everything(window):
    """Reads the name of every object under the window, as a screen reader
    that keeps what it read (Orca) does when it learns a window."""
    return [node.name for node, _ in walk(window)]


def name_changes_heard(pyatspi, main_context):
    """A reader keeps its copies of names up to date from these events; it
    hears them, as Orca does, for the copies to be renewed."""
    return Heard(pyatspi, main_context, "object:property-change:accessible-name")


def keeping_what_is_read(run):
    """Runs run() as a screen reader runs, within the accessibility library's
    own event loop: only then does the library keep the names it has read (as
    Orca's do), and a name is read again only when an event says it changed."""
    from gi.repository import Atspi, GLib

    outcome = []

    def within_the_loop():
        try:
            run()
        except BaseException as failure:  # handed to the caller, out of the loop
            outcome.append(failure)
        finally:
            Atspi.event_quit()
        return False

    GLib.idle_add(within_the_loop)
    Atspi.event_main()
    if outcome:
        raise outcome[0]


def as_a_reader_that_keeps(check):
    """A case that starts the program, runs check(pyatspi, context, program,
    trace, window, question) as a reader that keeps what it read, having read
    the whole window first and hearing of changed names, and quits."""
    def run(program_path, work):
        from gi.repository import GLib

        pyatspi, program, log, trace, _, window, question = open_program(program_path, work)

        def reading():
            context = GLib.MainContext.default()
            read_everything(window)
            renamed = name_changes_heard(pyatspi, context)
            try:
                check(pyatspi, context, program, trace, window, question)
            finally:
                renamed.close()

        try:
            keeping_what_is_read(reading)
            quit_program(window, program)
        finally:
            stop(program, log)
    return run


def ask_question(question, trace, program, window):
    """Presses the question button; once the tonic has sounded, returns it and the keyboard."""
    press(question)
    wait_for("the tonic", lambda: notes_played(trace) or None, program)
    wait_until_idle(trace, program)
    return notes_played(trace)[0], next(node for node, _ in walk(window) if node.name == "Clavier")


def find_the_keys(keyboard, tonic, trace, program, window):
    """Presses the seven keys of the major scale; returns the tonic's name index and the grid."""
    for step in MAJOR_STEPS:
        press(keyboard.getChildAtIndex(tonic + step - 53))
        wait_until_idle(trace, program)
    tonic_index = name_index(re.search(r"Flèche de la tonique : (.*?), octave \d\.",
                                       keyboard.description).group(1))
    return tonic_index, next(node for node, _ in walk(window) if node.name == "Noms des notes")


def check_wrong_presses(pyatspi, context, program, trace, window, question):
    """Two different wrong keys and a wrong name: each alert says its own
    press, the first one too."""
    heard = alerts_heard(pyatspi, context)
    try:
        problems = []
        tonic, keyboard = ask_question(question, trace, program, window)
        read_everything(window)
        heard.take()
        # Both are wrong for the second degree of a major scale.
        for key in (tonic, tonic + 1):
            press(keyboard.getChildAtIndex(key - 53))
            told = wait_for("the wrong key's alert", lambda: heard.take() or None, program)
            wait_until_idle(trace, program)
            told += heard.take()
            verdict = "Faux : %s." % key_name(key)
            if told != [verdict]:
                problems.append("after the wrong key %s the reader heard %r" % (key_name(key), told))
        tonic_index, grid = find_the_keys(keyboard, tonic, trace, program, window)
        read_everything(window)
        heard.take()
        wrong_name = spoken_name(tonic_index + 7 if tonic_index + 7 <= 35 else tonic_index - 7)
        press(next(grid.getChildAtIndex(i) for i in range(grid.childCount)
                   if grid.getChildAtIndex(i).name == wrong_name))
        told = wait_for("the wrong name's alert", lambda: heard.take() or None, program)
        wait_until_idle(trace, program)
        told += heard.take()
        if told != ["Faux : %s." % wrong_name]:
            problems.append("after the wrong name %s the reader heard %r" % (wrong_name, told))
        if problems:
            raise Failure("; ".join(problems))
    finally:
        heard.close()


def notices_heard(pyatspi, main_context):
    """The texts of the notifications that showed, in order: news that a
    reader says after what it is saying."""
    return Heard(pyatspi, main_context, "object:state-changed:showing",
                 lambda source: source.getRoleName() == "notification")


def check_question_end(pyatspi, context, program, trace, window, question):
    """A question with one wrong key, answered through the reader: once its
    last name is found, the panel's figures are told once, politely."""
    heard = notices_heard(pyatspi, context)
    alerts = alerts_heard(pyatspi, context)
    try:
        tonic, keyboard = ask_question(question, trace, program, window)
        press(keyboard.getChildAtIndex(tonic - 53))
        wait_until_idle(trace, program)
        tonic_index, grid = find_the_keys(keyboard, tonic, trace, program, window)
        names = {grid.getChildAtIndex(i).name: grid.getChildAtIndex(i) for i in range(grid.childCount)}
        for offset in MAJOR_NAME_OFFSETS:
            if heard.take():
                raise Failure("the figures were told before the question's last name")
            press(names[spoken_name(tonic_index + offset)])
            wait_until_idle(trace, program)
        told = heard.take()
        # 7 keys and 7 names right, 1 key wrong: 20 x 14 / 15 = 18.66...
        mark = next(node.name for node, _ in walk(window) if re.match(r"(Note|Moyenne) +:", node.name))
        expected = "Questions: 1, Justes : 14, Fausses : 1, %s sur 20." % re.sub(r" *: *", " : ", mark)
        if told != [expected]:
            raise Failure("at the question's end the reader heard %r, not %r once" % (told, [expected]))
        if not mark.replace(" ", "").endswith(":18,66") and not mark.replace(" ", "").endswith(":18.66"):
            raise Failure("the panel's mark reads %r, not 18,66" % mark)
        if any(text == expected for text in alerts.take()):
            raise Failure("the figures came as an alert, which cuts the reader short")
    finally:
        alerts.close()
        heard.close()


# What a screen reader may wait for an answer at most. Answering takes a few
# milliseconds; the bound leaves room for a machine busy with other work.
ANSWER_BOUND_SECONDS = 0.5


def run_bus_during_scale(program_path, work):
    """Once the octave is found, the success figure and the whole scale play
    for about three seconds: the program answers the reader all along. Calls
    are made one after the other from the octave's press until the scale has
    ended, each timed; the slowest is printed."""
    import pyatspi  # noqa: F401
    from gi.repository import Atspi

    pyatspi, program, log, trace, _, window, question = open_program(program_path, work)
    try:
        tonic, keyboard = ask_question(question, trace, program, window)
        for step in MAJOR_STEPS[:-1]:
            press(keyboard.getChildAtIndex(tonic + step - 53))
            wait_until_idle(trace, program)
        octave = keyboard.getChildAtIndex(tonic + 12 - 53)
        played_before = len(notes_played(trace))
        # The scale: the tonic and the seven keys, then the figure, then the scale.
        press(octave)
        timings = []
        while len(notes_played(trace)) < played_before + 1 + 8 or not wait_quiet(trace, 0.6):
            if program.poll() is not None:
                raise Failure("the program ended (exit code %d)" % program.returncode)
            played = len(notes_played(trace)) - played_before
            started = time.monotonic()
            Atspi.Accessible.clear_cache(keyboard)
            keyboard.get_name()
            timings.append((time.monotonic() - started, played))
            time.sleep(0.05)
        # The calls made from the octave's sound on, with a note still to come.
        played_in_all = len(notes_played(trace)) - played_before
        during = sorted(seconds for seconds, played in timings if 1 <= played < played_in_all)
        if during:
            print("bus calls while the octave's sounds played: %d, slowest %.0f ms, median %.0f ms"
                  % (len(during), 1000 * during[-1], 1000 * during[len(during) // 2]))
        slowest = during[-1] if during else 0
        if slowest > ANSWER_BOUND_SECONDS:
            raise Failure("a call made while the octave's sounds played waited %.2f s" % slowest)
        if len(during) < 10:
            raise Failure("only %d calls were made while the sounds played: %r" % (len(during), timings))
        quit_program(window, program)
    finally:
        stop(program, log)


def wait_quiet(trace, seconds):
    """Whether the trace has not grown for so long."""
    return time.time() - os.path.getmtime(trace) > seconds


CASES = {"question-start": run_question_start, "spoken-names": run_spoken_names,
         "wrong-presses": as_a_reader_that_keeps(check_wrong_presses), "bus-during-scale": run_bus_during_scale,
         "question-end": as_a_reader_that_keeps(check_question_end)}


def main():
    program_path = sys.argv[1]
    case = sys.argv[2] if len(sys.argv) > 2 else "question-start"
    for tool in ("Xvfb", "xdotool", "dbus-launch", ACCESSIBILITY_BUS_LAUNCHER):
        if shutil.which(tool) is None:
            print("%s is missing (scripts/setup.sh installs it)" % tool)
            return 1
    return run_on_private_display("reader-" + case, lambda work: CASES[case](program_path, work), accessibility=True)


if __name__ == "__main__":
    sys.exit(main())
