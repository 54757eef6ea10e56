#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The history is its account's alone, through the built program run as two
real accounts made for the test (root only; exit status 77, a skip, otherwise).

Usage: private_history_test.py PROGRAM CASE, CASE being
  new-history  anne, with umask 000 and a home folder readable by all, answers
               three keys: the history's folder is 0700 and its files 0600, and
               bruno can neither read the history nor export it with the
               program; anne's shared results folder keeps its modes
  open-folder  anne's history folder and files are open to all (as an older
               program left them): the program's start closes them, says so
               once on its standard error stream in French, and says nothing
               the next time; bruno cannot read them any more

Needs Xvfb, xdotool, setpriv, useradd (scripts/setup.sh installs them).
"""

import os
import shutil
import sqlite3
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_entry_test import (QUESTION_BUTTON, QUIT_BUTTON, WAIT_SECONDS, Failure, click,  # noqa: E402
                                main_window_after_notice, prepare_history, start_display, wait_for_exit, xdotool)

SKIPPED = 77
CLOSED_SAID = "pouvaient être lus par les autres comptes ; ils sont désormais réservés à ce compte."


def administer(*words):
    """useradd and friends fail at once while another test holds the account files' lock."""
    for _ in range(20):
        done = subprocess.run(words, capture_output=True, text=True)
        if done.returncode == 0:
            return
        time.sleep(0.25)
    raise Failure("%s failed: %s" % (" ".join(words), done.stderr))


class Account:
    def __init__(self, login, base):
        self.login = login
        self.home = os.path.join(base, login)
        self.data = os.path.join(self.home, "data")
        self.folder = os.path.join(self.data, "solvane")
        self.history = os.path.join(self.folder, "historique.sqlite")

    def environment(self, data=None):
        environment = dict(os.environ, HOME=self.home, XDG_DATA_HOME=data or self.data,
                           XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                           XDG_CONFIG_HOME=os.path.join(self.home, "config"), QT_QPA_PLATFORM="xcb",
                           SOLVANE_MIDI_TRACE=os.path.join(self.home, "trace.txt"),
                           PULSE_SERVER="unix:" + os.path.join(self.home, "no-sound-server"),
                           JACK_NO_START_SERVER="1")
        for name in ("JACK_DEFAULT_SERVER", "SOLVANE_CLASSE", "XDG_CONFIG_DIRS"):
            environment.pop(name, None)
        return environment

    def command(self, *words):
        return ["setpriv", "--reuid=" + self.login, "--regid=" + self.login, "--init-groups", *words]

    def start(self, program_path, log_path, umask):
        log = open(log_path, "w")

        def with_umask():
            os.umask(umask)

        return subprocess.Popen(self.command(program_path), env=self.environment(), stdout=log,
                                stderr=subprocess.STDOUT, preexec_fn=with_umask), log

    def run(self, *words, data=None):
        return subprocess.run(self.command(*words), env=self.environment(data), capture_output=True, text=True,
                              timeout=WAIT_SECONDS)


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def own(account, *paths):
    for path in paths:
        shutil.chown(path, account.login, account.login)


def answer_three_keys_and_quit(program):
    window = main_window_after_notice(program)
    click(window, QUESTION_BUTTON)
    xdotool("windowfocus", "--sync", window, "key", "z", "x", "c")
    click(window, QUIT_BUTTON)
    code = wait_for_exit(program)
    if code != 0:
        raise Failure("the program ended with exit code %d" % code)


def run_program(account, program_path, log_path, umask, act):
    program, log = account.start(program_path, log_path, umask)
    try:
        act(program)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        log.close()
    with open(log_path, encoding="utf-8", errors="replace") as said:
        return said.read()


def check_private(account):
    """The history's folder 0700 and every file in it 0600."""
    if mode(account.folder) != 0o700:
        raise Failure("the history's folder has mode %o, not 700" % mode(account.folder))
    names = sorted(os.listdir(account.folder))
    if "historique.sqlite" not in names:
        raise Failure("the history's folder holds %r, without the history" % names)
    for name in names:
        path = os.path.join(account.folder, name)
        if mode(path) != 0o600:
            raise Failure("%s has mode %o, not 600" % (name, mode(path)))


def check_unreadable_by(other, account, program_path):
    """The other account can neither open the history nor export it with the program."""
    peek = other.run("head", "-c", "16", account.history)
    if peek.returncode == 0:
        raise Failure("%s read %s's history" % (other.login, account.login))
    target = os.path.join(other.home, "copie.csv")
    export = other.run(program_path, "--export-historique", target, data=account.data)
    if export.returncode == 0 or (os.path.exists(target) and os.path.getsize(target) > 200):
        raise Failure("%s exported %s's history (exit code %d): %r" % (other.login, account.login,
                                                                      export.returncode, export.stderr))
    if os.path.exists(target):
        with open(target, encoding="utf-8-sig") as exported:
            if len(exported.read().splitlines()) > 1:
                raise Failure("%s exported answers of %s's history" % (other.login, account.login))


def run_new_history(program_path, anne, bruno, work):
    # A classroom's shared results folder, as the README sets it up: the
    # program never changes its modes.
    results = os.path.join(anne.home, "Ardenza")
    os.mkdir(results)
    own(anne, results)
    os.chmod(results, 0o2775)
    said = run_program(anne, program_path, os.path.join(work, "anne.log"), 0o000, answer_three_keys_and_quit)
    if CLOSED_SAID in said:
        raise Failure("a history made private from the start was said to be closed: %r" % said)
    check_private(anne)
    if mode(anne.data) != 0o700:
        raise Failure("the data folder the program made has mode %o, not 700" % mode(anne.data))
    if mode(results) != 0o2775:
        raise Failure("the results folder's mode became %o" % mode(results))
    results_file = os.path.join(results, "Résultats.txt")
    if not os.path.exists(results_file):
        raise Failure("no results line was written")
    check_unreadable_by(bruno, anne, program_path)


def run_open_folder(program_path, anne, bruno, work):
    os.makedirs(anne.data)
    prepare_history(anne.history)
    aside = os.path.join(anne.folder, "historique.corrompu-20240314-101542.sqlite")
    shutil.copyfile(anne.history, aside)
    own(anne, anne.data, anne.folder, anne.history, aside)
    os.chmod(anne.data, 0o755)
    os.chmod(anne.folder, 0o755)
    os.chmod(anne.history, 0o644)
    os.chmod(aside, 0o644)
    if bruno.run("head", "-c", "16", anne.history).returncode != 0:
        raise Failure("the open history cannot be read by %s before the start: the test shows nothing" % bruno.login)

    def quit_at_once(program):
        click(main_window_after_notice(program), QUIT_BUTTON)
        if wait_for_exit(program) != 0:
            raise Failure("the program ended with exit code %d" % program.returncode)

    said = run_program(anne, program_path, os.path.join(work, "anne.log"), 0o022, quit_at_once)
    closings = [line for line in said.splitlines() if CLOSED_SAID in line]
    expected = "solvane: « %s » : 1 dossier et 2 fichiers %s" % (anne.folder, CLOSED_SAID)
    if closings != [expected]:
        raise Failure("the start said %r, not once %r" % (said, expected))
    check_private(anne)
    if mode(anne.data) != 0o755:
        raise Failure("the data folder above the program's own became %o" % mode(anne.data))
    check_unreadable_by(bruno, anne, program_path)
    with sqlite3.connect(anne.history) as history:
        if history.execute("SELECT COUNT(*) FROM press").fetchone()[0] == 0:
            raise Failure("the history lost its answers")

    again = run_program(anne, program_path, os.path.join(work, "again.log"), 0o022, quit_at_once)
    if CLOSED_SAID in again:
        raise Failure("the next start said it again: %r" % again)


def main():
    program_path, case = sys.argv[1], sys.argv[2]
    if os.geteuid() != 0:
        print("skipped: only root can make accounts and run the program as them")
        return SKIPPED
    for tool in ("Xvfb", "xdotool", "setpriv", "useradd"):
        if shutil.which(tool) is None:
            print("%s is missing (scripts/setup.sh installs it)" % tool)
            return 1
    work = tempfile.mkdtemp(prefix="solvane-private-")
    os.chmod(work, 0o755)
    suffix = str(os.getpid())
    accounts = [Account("svpa" + suffix, work), Account("svpb" + suffix, work)]
    made = []
    xvfb = None
    try:
        for account in accounts:
            administer("useradd", "-M", "-U", "-s", "/usr/sbin/nologin", account.login)
            made.append(account)
            os.mkdir(account.home, 0o755)
            os.chmod(account.home, 0o755)  # as Debian makes home folders
            own(account, account.home)
        anne, bruno = accounts
        if anne.run(program_path, "--version").returncode != 0:
            print("skipped: %s cannot be run by another account: make the build folder readable" % program_path)
            return SKIPPED
        xvfb = start_display(work)
        {"new-history": run_new_history, "open-folder": run_open_folder}[case](program_path, anne, bruno, work)
        print("passed:", case)
        return 0
    except Failure as failure:
        print("FAILED:", failure)
        for log in ("anne.log", "again.log"):
            path = os.path.join(work, log)
            if os.path.exists(path):
                print("%s:\n%s" % (log, open(path, errors="replace").read()))
        return 1
    finally:
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
        for account in made:
            administer("userdel", account.login)  # its own group goes with it
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
