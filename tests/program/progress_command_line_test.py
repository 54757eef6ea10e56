#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""solvane-progres on the terminal, with no display.

Usage: progress_command_line_test.py PROGRAM [help|no-display]
  help        --help answers in French
  no-display  the class table's export is written, and an unknown option or a
              window asked for without a display are refused in French, not
              left to the window toolkit, which aborts with an English text
"""

import os
import subprocess
import sys
import tempfile

ENGLISH = ["Usage", "Options:", "Arguments:", "Displays help", "commandline"]
FRENCH = ["Utilisation : ", "solvane-progres [options] [fichiers…]", "Options :", "Arguments :",
          "-h, --help", "Affiche cette aide", "fichiers", "Historiques (.sqlite) ou exports (.csv)"]
TOOLKIT_ABORT = "could not connect to display"


def without_display(home):
    environment = dict(os.environ, LANG="C", LC_ALL="C.UTF-8", HOME=home, XDG_CACHE_HOME=os.path.join(home, "cache"),
                       XDG_CONFIG_HOME=os.path.join(home, "config"))
    for variable in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SOLVANE_CLASSE"):
        environment.pop(variable, None)
    return environment


def check_help(program, home):
    failures = []
    for option in ("--help", "-h"):
        done = subprocess.run([program, option], env=without_display(home), capture_output=True, timeout=30)
        out = done.stdout.decode("utf-8")
        if done.returncode != 0:
            failures.append("%s: exit code %d, %r" % (option, done.returncode, done.stderr))
        failures += ["%s: no %r in %r" % (option, word, out) for word in FRENCH if word not in out]
        failures += ["%s: %r in %r" % (option, word, out) for word in ENGLISH if word in out]
    return failures


def check_no_display(program, home):
    failures = []
    folder = os.path.join(home, "classe")
    os.mkdir(folder)
    table = os.path.join(home, "classe.csv")
    cases = [
        ("the class table's export", ["--classe", folder, "--exporter", table], 0, None),
        ("an unknown option", ["--inconnue"], 1, "solvane-progres : "),
        ("the window", [], 1, "solvane-progres : aucun écran n'est disponible"),
        ("the class window", ["--classe", folder], 1, "solvane-progres : aucun écran n'est disponible"),
    ]
    for what, arguments, code, said in cases:
        done = subprocess.run([program, *arguments], env=without_display(home), capture_output=True, timeout=60)
        errors = done.stderr.decode("utf-8", "replace")
        if done.returncode != code:
            failures.append("%s: exit code %d, not %d (%r)" % (what, done.returncode, code, errors))
        if said is not None and not errors.startswith(said):
            failures.append("%s: said %r, not %r…" % (what, errors, said))
        if TOOLKIT_ABORT in errors:
            failures.append("%s: the toolkit aborted: %r" % (what, errors))
    if not os.path.exists(table) or b"eleve;compte;series;" not in open(table, "rb").read():
        failures.append("the class table was not written to %s" % table)
    return failures


def main():
    program = sys.argv[1]
    case = sys.argv[2] if len(sys.argv) > 2 else "help"
    with tempfile.TemporaryDirectory(prefix="solvane-progress-line-") as home:
        failures = {"help": check_help, "no-display": check_no_display}[case](program, home)
    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print("passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
