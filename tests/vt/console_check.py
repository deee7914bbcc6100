#!/usr/bin/env python3
"""The wizard on the kernel's own console: plays leaving.txt through
vt_check.py (a QEMU VM on this machine's kernel, VGA text mode, the
Uni2-Fixed16 font that console-setup picks for UTF-8) and checks what each
shot shows: a frame drawn in colours the console can show, with the cursor
at the start of the row under the cursor mark, and a clean
screen after q, Ctrl+Z, fg and s, with nothing printed afterwards mixed into
a frame.

  console_check.py --binary build/ombrel --repo demo --out DIR --cache DIR

Exits with 0 when every check holds, 1 when one does not or the run failed,
and 4 (skipped) when the VM's dependencies are missing.
"""
import argparse
import glob
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 4

# Texts that only a frame of the wizard shows.
FRAME_TEXTS = ("Esc back", "Up/Down move")


class Shot:
    """One text dump of vt_check.py: the rows, where the cursor stood, and
    the colours of each row as runs of (first column, last column, fg/bg)."""

    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        screen, _, rest = text.partition("\n--- cursor at row ")
        self.rows = screen.split("\n")
        cursor = re.match(r"(\d+) col (\d+)", rest)
        self.cursor = (int(cursor.group(1)), int(cursor.group(2)))
        self.colours = {}
        for line in rest.split("\n"):
            found = re.match(r"\s*(\d+) (.*)$", line)
            if not found or ":" not in found.group(2):
                continue
            runs = []
            for run in found.group(2).split():
                span, colour = run.split(":")
                first, last = span.split("-")
                runs.append((int(first), int(last), colour))
            self.colours[int(found.group(1))] = runs
        self.name = os.path.basename(path)

    def row_with(self, text):
        for index, row in enumerate(self.rows):
            if text in row:
                return index
        return None

    def colour_at(self, row, column):
        for first, last, colour in self.colours.get(row, []):
            if first <= column <= last:
                return colour
        return None


class Checks:
    def __init__(self):
        self.failed = []

    def expect(self, holds, what, shot=None):
        if not holds:
            where = " (%s)" % shot.name if shot else ""
            self.failed.append(what + where)
            if shot:
                self.failed.append("  screen:\n    " + "\n    ".join(r for r in shot.rows if r.strip()))


def clean_after(checks, shot, line):
    """Nothing of a frame is left on the screen, and `line`, printed after
    the wizard, stands on a row of its own."""
    for text in FRAME_TEXTS:
        checks.expect(shot.row_with(text) is None, "no frame left behind: %r is still shown" % text, shot)
    row = shot.row_with(line)
    checks.expect(row is not None and shot.rows[row].strip() == line,
                  "%r on a row of its own, not over a frame" % line, shot)


def check(shots):
    checks = Checks()
    first = shots["first-frame"]
    # The header and the row under the cursor mark in the accent: cyan, which
    # reads on black, not the dark blue that a bright blue becomes.
    header = first.row_with("Ombrel")
    checks.expect(header is not None, "the header is drawn", first)
    if header is not None:
        column = first.rows[header].index("Ombrel")
        checks.expect(first.colour_at(header, column) == "c/k", "the header's name in cyan on black", first)
    marked = next((i for i, row in enumerate(first.rows) if row.startswith("  > [")), None)
    checks.expect(marked is not None, "a row carries the cursor mark", first)
    if marked is not None:
        text = first.rows[marked].rstrip()
        colours = {first.colour_at(marked, c) for c in range(2, len(text))}
        checks.expect(colours == {"c/k"}, "the cursor's row in cyan on black, not %s" % sorted(colours), first)
        # Where a screen reader reads: the start of the row under the mark.
        checks.expect(first.cursor == (marked, 0), "the cursor at the start of the marked row, not at %s" % (first.cursor,),
                      first)

    clean_after(checks, shots["after-q"], "exit=0")
    stopped = shots["after-ctrl-z"]
    for text in FRAME_TEXTS:
        checks.expect(stopped.row_with(text) is None, "no frame left behind the stop: %r" % text, stopped)
    checks.expect(stopped.row_with("Stopped") is not None, "the shell says the job stopped", stopped)
    back = shots["after-fg"]
    checks.expect(back.row_with("Preset") is not None and back.row_with("Up/Down move") is not None,
                  "fg brings the wizard back", back)
    clean_after(checks, shots["after-fg-q"], "fg=0")

    saved = shots["after-s"]
    clean_after(checks, saved, "exit=0")
    path = saved.row_with("Saved selection:")
    steps = saved.row_with("Saved. Choose an action")
    checks.expect(path is not None and steps is not None and path < steps,
                  "the saved path, then the next steps, stay on the screen", saved)
    return checks.failed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--repo", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--cache", required=True)
    args = parser.parse_args()
    run = subprocess.run([sys.executable, os.path.join(HERE, "vt_check.py"), "--binary", args.binary,
                          "--repo", args.repo, "--out", args.out, "--cache", args.cache,
                          "--font", "Uni2-Fixed16", "--name", "leaving", os.path.join(HERE, "leaving.txt")],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode == SKIPPED:
        print("skipped: the console VM cannot run here: " + run.stdout.strip().splitlines()[-1])
        return SKIPPED
    if run.returncode != 0:
        print(run.stdout[-4000:])
        print("the run on the console failed (status %d); shots in %s" % (run.returncode,
                                                                         os.path.join(args.out, "leaving")))
        return 1
    shots = {}
    for path in glob.glob(os.path.join(args.out, "leaving", "*.txt")):
        label = re.sub(r"^\d+-", "", os.path.basename(path))[:-len(".txt")]
        if label not in ("actions", "serial", "qemu"):
            shots[label] = Shot(path)
    failed = check(shots)
    for line in failed:
        print(line)
    if failed:
        print("shots in " + os.path.join(args.out, "leaving"))
        return 1
    print("the console showed every frame and every way out cleanly")
    return 0


if __name__ == "__main__":
    sys.exit(main())
