#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""solvane-progres on the terminal, with no display.

Usage: progress_command_line_test.py PROGRAM [help|no-display|worksheet-musescore|worksheet-refused]
  help        --help answers in French
  no-display  the class table's export is written, and an unknown option or a
              window asked for without a display are refused in French, not
              left to the window toolkit, which aborts with an English text
  worksheet-musescore
              a worksheet's MusicXML answer key of all 60 scales, in either
              clef, with and without the key signature, is converted by
              MuseScore 3 (Debian's musescore3, headless) to PDF without an
              error, and the notes MuseScore reads in it (its own MusicXML
              export) are ours
  worksheet-pdf
              the PDF worksheet of all 60 scales is A4, holds its title, the name
              and date lines, each scale's name, and its answer pages, with the
              music font in it; a small one has a page for the scales and one
              for the answers
  worksheet-refused
              a worksheet whose words are not understood or whose file cannot
              be written is refused in French with status 2, leaving no file
              and the old one whole; a folder the account may not write is
              tried without privileges
"""

import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

ENGLISH = ["Usage", "Options:", "Arguments:", "Displays help", "commandline"]
FRENCH = ["Utilisation : ", "solvane-progres [options] [fichiers…]", "Options :", "Arguments :",
          "-h, --help", "Affiche cette aide", "fichiers", "Historiques (.sqlite) ou exports (.csv)"]
TOOLKIT_ABORT = "could not connect to display"
MUSESCORE = "mscore3"
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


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


def environment(home):
    """Without a display, as a teacher's terminal, with the session's own runtime folder; MuseScore on Qt's
    offscreen platform."""
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    return dict(without_display(home), QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime)


def notes_of(file):
    """Each measure's notes as (step, alter, octave), and its key's fifths."""
    measures = []
    for measure in ElementTree.parse(file).getroot().iter("measure"):
        fifths = measure.find("attributes/key/fifths")
        notes = []
        for note in measure.iter("note"):
            pitch = note.find("pitch")
            if pitch is None:
                continue
            alter = pitch.find("alter")
            notes.append((pitch.find("step").text, int(float(alter.text)) if alter is not None else 0,
                          int(pitch.find("octave").text)))
        measures.append((int(fifths.text) if fifths is not None else None, notes))
    return measures


def check_worksheet_musescore(program, home):
    if shutil.which(MUSESCORE) is None:
        return ["%s is not installed (scripts/setup.sh installs musescore3)" % MUSESCORE]
    failures = []
    env = environment(home)
    for options in ([], ["--armure"], ["--cle", "fa"], ["--cle", "fa", "--armure"]):
        what = " ".join(options) or "clé de sol, altérations"
        ours = os.path.join(home, "corrige.musicxml")
        done = subprocess.run([program, "--fiche", ours, "--gammes", "toutes", "--niveaux", "tous", *options],
                              env=env, capture_output=True, timeout=60)
        said = done.stdout.decode("utf-8")
        if done.returncode != 0 or "60 gammes" not in said:
            failures.append("%s: status %d, %r %r" % (what, done.returncode, said, done.stderr))
            continue
        pdf = os.path.join(home, "corrige.pdf")
        back = os.path.join(home, "relu.musicxml")
        for target in (pdf, back):
            converted = subprocess.run([MUSESCORE, "-o", target, ours], env=env, capture_output=True, timeout=120)
            told = converted.stderr.decode("utf-8", "replace") + converted.stdout.decode("utf-8", "replace")
            if converted.returncode != 0 or "Error" in told or not os.path.getsize(target):
                failures.append("%s: MuseScore could not convert it to %s: %r" % (what, target, told))
        pages = subprocess.run(["pdfinfo", pdf], capture_output=True, timeout=30).stdout.decode()
        if "Pages:" not in pages:
            failures.append("%s: MuseScore's PDF unreadable: %r" % (what, pages))
        written = notes_of(ours)
        read = notes_of(back)
        if len(written) != 60 or any(len(notes) != 8 for _, notes in written):
            failures.append("%s: not 60 measures of 8 notes" % what)
        if [notes for _, notes in written] != [notes for _, notes in read]:
            failures.append("%s: MuseScore reads other notes than ours" % what)
        if "--armure" in options and [fifths for fifths, _ in written if fifths is not None] != \
                [fifths for fifths, _ in read if fifths is not None]:
            failures.append("%s: MuseScore reads other keys than ours" % what)
    return failures


def pdf_facts(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, timeout=30).stdout.decode()
    facts = dict(line.split(":", 1) for line in info.splitlines() if ":" in line)
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, timeout=30).stdout.decode()
    fonts = subprocess.run(["pdffonts", pdf], capture_output=True, timeout=30).stdout.decode()
    return facts, text, fonts


def check_worksheet_pdf(program, home):
    failures = []
    # The names a theory book gives these scales, in the worksheet's order (easy tonics, then hard).
    major_easy = ["MI bémol", "SI bémol", "FA", "DO", "SOL", "RE", "LA"]
    harmonic_hard = ["LA bémol", "MI bémol", "SI bémol", "FA", "DO dièse", "SOL dièse", "RE dièse", "LA dièse"]
    cases = [
        ("major, easy", ["--gammes", "majeure", "--niveaux", "facile"], 2,
         ["Gamme de %s majeure" % name for name in major_easy]),
        ("harmonic minor, hard, bass clef, key signature",
         ["--gammes", "mineure-harmonique", "--niveaux", "difficile", "--cle", "fa", "--armure"], 2,
         ["Gamme de %s mineure harmonique" % name for name in harmonic_hard]),
        ("all 60", ["--gammes", "toutes", "--niveaux", "tous"], None,
         ["Gamme de FA dièse mineure mélodique ascendante", "Gamme de LA dièse mineure mélodique descendante",
          "Gamme de DO bémol majeure"]),
    ]
    for what, options, pages, names in cases:
        pdf = os.path.join(home, "fiche.pdf")
        done = subprocess.run([program, "--fiche", pdf, *options], env=environment(home), capture_output=True,
                              timeout=120)
        if done.returncode != 0:
            failures.append("%s: status %d, %r" % (what, done.returncode, done.stderr))
            continue
        facts, text, fonts = pdf_facts(pdf)
        count = int(facts.get("Pages", "0"))
        if pages is not None and count != pages:
            failures.append("%s: %d pages, not %d" % (what, count, pages))
        if pages is None and count < 4:
            failures.append("%s: only %d pages for 60 scales and their answers" % (what, count))
        if "(A4)" not in facts.get("Page size", ""):
            failures.append("%s: not A4: %r" % (what, facts.get("Page size")))
        for words in ["Fiche de gammes", "Nom :", "Date :", "Corrigé", *names]:
            found = text.count(words)
            if found < (1 if words in ("Fiche de gammes", "Nom :", "Date :", "Corrigé") else 2):
                failures.append("%s: %r %d times in the text" % (what, words, found))
        if "Bravura" not in fonts:
            failures.append("%s: the music font is not in the PDF: %r" % (what, fonts))
    return failures


def check_worksheet_refused(program, home):
    failures = []
    env = environment(home)
    kept = os.path.join(home, "ancienne.musicxml")
    with open(kept, "w") as old:
        old.write("ancienne fiche")
    locked = os.path.join(home, "verrouille")
    os.mkdir(locked, 0o755)
    os.chmod(home, 0o755)
    asked = ["--gammes", "toutes", "--niveaux", "tous"]
    cases = [
        ("an unknown kind", [], ["--fiche", kept, "--gammes", "majeur", "--niveaux", "tous"], "« majeur »", kept),
        ("an unknown level", [], ["--fiche", kept, "--gammes", "toutes", "--niveaux", "moyen"], "« moyen »", kept),
        ("an unknown clef", [], ["--fiche", kept, *asked, "--cle", "ut"], "clé inconnue", kept),
        ("a count of scales", [], ["--fiche", kept, *asked, "--questions", "0"], "« 0 »", kept),
        ("no kinds", [], ["--fiche", kept, "--niveaux", "tous"], "aucun type de gamme", kept),
        ("another file type", [], ["--fiche", os.path.join(home, "fiche.txt"), *asked], ".musicxml", None),
        ("a missing folder", [], ["--fiche", os.path.join(home, "absent", "f.musicxml"), *asked],
         "impossible d'écrire la fiche", None),
        ("a PDF in a missing folder", [], ["--fiche", os.path.join(home, "absent", "f.pdf"), *asked],
         "impossible d'écrire la fiche", None),
        ("a folder it may not write", NOBODY, ["--fiche", os.path.join(locked, "f.musicxml"), *asked],
         "impossible d'écrire la fiche", None),
    ]
    for what, account, arguments, reason, old_file in cases:
        done = subprocess.run([*account, program, *arguments], env=env, capture_output=True, timeout=60)
        errors = done.stderr.decode("utf-8", "replace")
        if done.returncode != 2:
            failures.append("%s: status %d, not 2 (%r)" % (what, done.returncode, errors))
        if not errors.startswith("solvane-progres : ") or reason not in errors:
            failures.append("%s: said %r, not %r" % (what, errors, reason))
        if old_file is not None and open(old_file).read() != "ancienne fiche":
            failures.append("%s: the old file was changed" % what)
    left = sorted(os.listdir(home)) + sorted(os.listdir(locked))
    if left != ["ancienne.musicxml", "run", "verrouille"]:
        failures.append("files left behind: %r" % left)
    return failures


def main():
    program = sys.argv[1]
    case = sys.argv[2] if len(sys.argv) > 2 else "help"
    with tempfile.TemporaryDirectory(prefix="solvane-progress-line-") as home:
        failures = {"help": check_help, "no-display": check_no_display, "worksheet-musescore": check_worksheet_musescore,
                    "worksheet-pdf": check_worksheet_pdf, "worksheet-refused": check_worksheet_refused}[case](program, home)
    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print("passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
