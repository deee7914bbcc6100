#!/usr/bin/env python3
"""A backend for the end-to-end benchmarks: prints the catalogue and the plan
named by OMBREL_BENCH_CATALOG and OMBREL_BENCH_PLAN, and empty lists. Its
--apply-configs step writes OMBREL_BENCH_STEP_MB megabytes of output, or with
OMBREL_BENCH_STEP_KEYS reads that many keys in raw mode and writes, for each,
the monotonic clock in nanoseconds when it arrived."""
import os
import sys


def pour(path):
    with open(path, "rb") as f:
        sys.stdout.buffer.write(f.read())


args = sys.argv[1:]
if "--catalog" in args:
    pour(os.environ["OMBREL_BENCH_CATALOG"])
elif "--plan" in args:
    pour(os.environ["OMBREL_BENCH_PLAN"])
elif "--list-backups" in args or "--list-proposals" in args:
    print("[]")
elif "--apply-configs" in args:
    keys = int(os.environ.get("OMBREL_BENCH_STEP_KEYS", "0"))
    if keys:
        import time
        import tty
        tty.setraw(0)
        for _ in range(keys):
            os.read(0, 1)
            os.write(1, b"%d\n" % time.monotonic_ns())
    else:
        line = b"a line of a long install log, as a package manager writes it: 0123456789\n"
        block = line * (65536 // len(line))
        left = int(os.environ.get("OMBREL_BENCH_STEP_MB", "0")) * 1000000
        while left > 0:
            piece = block[:left]
            sys.stdout.buffer.write(piece)
            left -= len(piece)
        sys.stdout.flush()
