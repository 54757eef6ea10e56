#!/usr/bin/env python3
"""solvane-progres answers --help on the terminal, in French, with no display.

Usage: progress_command_line_test.py PROGRAM
"""

import os
import subprocess
import sys

ENGLISH = ["Usage", "Options:", "Arguments:", "Displays help", "commandline"]
FRENCH = ["Utilisation : ", "solvane-progres [options] [fichiers…]", "Options :", "Arguments :",
          "-h, --help", "Affiche cette aide", "fichiers", "Historiques (.sqlite) ou exports (.csv)"]


def main():
    program = sys.argv[1]
    environment = dict(os.environ, LANG="C", LC_ALL="C.UTF-8")
    environment.pop("DISPLAY", None)
    environment.pop("WAYLAND_DISPLAY", None)
    environment.pop("QT_QPA_PLATFORM", None)
    failures = []
    for option in ("--help", "-h"):
        done = subprocess.run([program, option], env=environment, capture_output=True, timeout=30)
        out = done.stdout.decode("utf-8")
        if done.returncode != 0:
            failures.append("%s: exit code %d, %r" % (option, done.returncode, done.stderr))
        failures += ["%s: no %r in %r" % (option, word, out) for word in FRENCH if word not in out]
        failures += ["%s: %r in %r" % (option, word, out) for word in ENGLISH if word in out]
    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print("passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
