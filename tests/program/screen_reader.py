#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader finds in the windows of one program, through AT-SPI.

Usage: screen_reader.py PID
Prints one line per accessible object of the program: the roles from the
application down to it, joined by '/', a tab, then its name. Needs pyatspi
and a running accessibility bus (the caller starts both).
"""

import sys

import pyatspi


def walk(node, roles):
    roles = roles + [node.getRoleName()]
    yield "/".join(roles), node.name
    for child in node:
        if child is not None:
            yield from walk(child, roles)


def main():
    pid = int(sys.argv[1])
    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.get_process_id() == pid:
            for roles, name in walk(application, []):
                print("%s\t%s" % (roles, name.replace("\n", " ")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
