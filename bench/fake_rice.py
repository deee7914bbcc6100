#!/usr/bin/env python3
"""A backend for the end-to-end benchmarks: prints the catalogue and the plan
named by OMBREL_BENCH_CATALOG and OMBREL_BENCH_PLAN, and empty lists."""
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
