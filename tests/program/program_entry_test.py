#!/usr/bin/env python3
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

The machine must have no sound output for the program (the sound server is
pointed at nothing). Needs Xvfb and xdotool, and jackd for jack-restarts (scripts/setup.sh installs them).
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

WAIT_SECONDS = 30
BOX_TITLE = "Construction de gammes"
NO_DEVICE = "Aucun instrument MIDI n'a été trouvé"
QUESTION_BUTTON = (111 + 19, 436 + 18)
QUIT_BUTTON = (596 + 17, 390 + 17)
ALL_NOTES_OFF = ["%x" % (0x7BB0 + channel) for channel in range(16)]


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


def run(program_path, case, work):
    home = os.path.join(work, "home")
    os.mkdir(home)
    trace = os.path.join(work, "trace.txt")
    results_file = os.path.join(home, "Ardenza", "Résultats.txt")
    if case == "error-box":
        os.makedirs(results_file)  # a folder where the file should be

    environment = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                       SOLVANE_MIDI_TRACE=trace, QT_QPA_PLATFORM="xcb",
                       PULSE_SERVER="unix:" + os.path.join(work, "no-sound-server"), JACK_NO_START_SERVER="1")
    environment.pop("JACK_DEFAULT_SERVER", None)
    log = open(os.path.join(work, "program.log"), "w")
    program = subprocess.Popen([program_path], env=environment, stdout=log, stderr=subprocess.STDOUT)
    try:
        notice = wait_for("no-device box", lambda: box(program.pid, None), program)
        if main_window(program.pid) is not None:
            raise Failure("the main window came before the no-device box")
        text = subprocess.run(["xdotool", "getwindowname", notice], capture_output=True, text=True).stdout
        print("no-device box:", text.strip())
        if not os.path.exists(trace) or trace_messages(trace):
            raise Failure("the trace file should exist and be empty before any message")
        press_return(notice)
        window = wait_for("640 x 480 main window", lambda: main_window(program.pid), program)

        if case == "error-box":
            click(window, QUESTION_BUTTON)
            time.sleep(2)  # the tonic sounds a second after the click, for half a second
            click(window, QUIT_BUTTON)
            error = wait_for("error box", lambda: box(program.pid, window), program)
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
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        log.close()


# The X key names of the picture's keys on a US keymap (the README's table of key codes).
PICTURE_KEYS = dict(zip([53, 55, 57, 59, 60, 62, 64], "zxcvbnm"))
PICTURE_KEYS.update(zip([54, 56, 58, 61, 63], "sdfhj"))
PICTURE_KEYS.update(zip([65, 67, 69, 71, 72, 74, 76], "qwertyu"))
PICTURE_KEYS.update(zip([66, 68, 70, 73, 75], "23467"))
MAJOR_STEPS = [2, 4, 5, 7, 9, 11, 12]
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
    # Each answer is given once the program waits for it: a press that comes
    # while it plays is held back, and is judged only when another input comes.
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
        for name in grid_moves(EASY_MAJOR_TONICS[tonic % 12]):
            answer(name, trace, program)
        time.sleep(EXACT_SECONDS)
        click(window, QUIT_BUTTON)
        code = wait_for_exit(program)
        if code != 0:
            raise Failure("the program ended with exit code %d" % code)
        check_results_line(results_file, b"Questions: 1, Justes: 14, Fausses: 0")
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


def run_export(program_path, work):
    home = os.path.join(work, "home")
    os.mkdir(home)
    environment = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"))
    environment.pop("DISPLAY", None)
    environment.pop("QT_QPA_PLATFORM", None)
    target = os.path.join(work, "historique.csv")
    done = subprocess.run([program_path, "--export-historique", target], env=environment, capture_output=True,
                          timeout=WAIT_SECONDS)
    if done.returncode != 0:
        raise Failure("the export ended with exit code %d: %s" % (done.returncode, done.stderr))
    with open(target, "rb") as csv:
        if csv.read() != b"horodatage;serie;gamme;niveau;tonique;phase;degre;attendu;donne;juste;reflexion_ms\r\n":
            raise Failure("an empty history should export its header alone")
    refused = subprocess.run([program_path, "--export-historique", work], env=environment, capture_output=True,
                             text=True, timeout=WAIT_SECONDS)
    if refused.returncode != 1 or not refused.stderr.strip():
        raise Failure("a folder as the target gave exit code %d and %r" % (refused.returncode, refused.stderr))
    print("refused:", refused.stderr.strip())


def main():
    program_path, case = sys.argv[1], sys.argv[2]
    if case == "export":
        work = tempfile.mkdtemp(prefix="solvane-export-")
        try:
            run_export(program_path, work)
            print("passed:", case)
            return 0
        except Failure as failure:
            print("FAILED:", failure)
            return 1
        finally:
            shutil.rmtree(work, ignore_errors=True)
    for tool in ("Xvfb", "xdotool") + (("jackd", "jack_lsp") if case == "jack-restarts" else ()):
        if shutil.which(tool) is None:
            print("%s is missing (scripts/setup.sh installs it)" % tool)
            return 1
    work = tempfile.mkdtemp(prefix="solvane-entry-")
    display_file = os.path.join(work, "display")
    with open(display_file, "w") as display_out:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(display_out.fileno()), "-screen", "0", "1280x1024x24",
                                 "-nolisten", "tcp"], pass_fds=(display_out.fileno(),),
                                stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline and not open(display_file).read().strip():
            time.sleep(0.05)
        display = open(display_file).read().strip()
        if not display:
            print("Xvfb did not start")
            return 1
        os.environ["DISPLAY"] = ":" + display
        deadline = time.monotonic() + WAIT_SECONDS
        while subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True).returncode != 0:
            if time.monotonic() > deadline:
                print("the display :%s takes no connection" % display)
                return 1
            time.sleep(0.05)
        if case == "jack-restarts":
            run_jack_restarts(program_path, work)
        else:
            run(program_path, case, work)
        print("passed:", case)
        return 0
    except Failure as failure:
        print("FAILED:", failure)
        log = os.path.join(work, "program.log")
        if os.path.exists(log):
            print("program output:\n" + open(log, errors="replace").read())
        return 1
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
