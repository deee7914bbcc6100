#!/usr/bin/env python3
"""Writes the inputs of the benchmarks into a folder: a catalogue of about
10 MB, a catalogue with 10,000 Flatpaks, a plan text of about 10 MB, and a plan of 2 million short lines."""
import json
import os
import sys


def selection(name, profile, flatpaks):
    return {
        "name": name, "profile": profile, "groups": ["base", "desktop"], "configs": ["kitty"],
        "kernel": "binary", "bootloader": "keep", "extras": [], "firefox_privacy": False,
        "spotify_custom": False, "flatpaks": flatpaks, "services": ["audio"],
    }


def catalogue(flatpaks, devices=4, min_bytes=0):
    c = {
        "groups": ["base", "desktop", "dev", "gaming", "tidewm"],
        "configs": {name: {"label": name.capitalize() + " config", "group": "apps"}
                    for name in ("kitty", "nvim", "zed", "autostart")},
        "extras": {"nvidia": "NVIDIA drivers", "btrfs": "Btrfs snapshots", "filelight": "Filelight"},
        "flatpaks": {},
        "services": {"audio": {"label": "Audio", "scope": "user"},
                     "network": {"label": "Network", "scope": "system"},
                     "bluetooth": {"label": "Bluetooth", "scope": "system"},
                     "power": {"label": "Power profiles", "scope": "system"}},
        "stock": selection("stock", "stock", []),
        "ryzen": selection("qel-ryzen", "qel-ryzen", []),
        "devices": {},
    }
    ids = []
    for i in range(flatpaks):
        app = "org.example.App%06d" % i
        ids.append(app)
        c["flatpaks"][app] = {"label": "Example application %d — «démo»" % i,
                              "group": ("media", "office", "games", "tools")[i % 4]}
    for d in range(devices):
        c["devices"]["device-%03d" % d] = selection("device-%03d" % d, "stock", ids[d::97][:50])
    text = json.dumps(c, ensure_ascii=False, indent=1)
    while len(text.encode()) < min_bytes:
        devices *= 2
        c["devices"] = {"device-%04d" % d: selection("device-%04d" % d, "stock", ids[d::97][:50])
                        for d in range(devices)}
        text = json.dumps(c, ensure_ascii=False, indent=1)
    return text


def plan(min_bytes):
    lines, size, i = [], 0, 0
    while size < min_bytes:
        if i % 40 == 0:
            lines.append("== Section %d ==" % (i // 40))
        line = "  install package-%d from the main repository" % i
        if i % 7 == 0:
            line += " because the selection asks for it and nothing else provides the same files"
        lines.append(line)
        size += len(line) + 1
        i += 1
    return "\n".join(lines) + "\n"


def many_lines(count):
    return "".join("  keep file-%d\n" % i for i in range(count))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    files = {
        "catalog-10mb.json": catalogue(100000, min_bytes=10 * 1000 * 1000),
        "catalog-10k.json": catalogue(10000),
        "catalog-small.json": catalogue(40),
        "plan-10mb.txt": plan(10 * 1024 * 1024),
        "plan-2m-lines.txt": many_lines(2000000),
    }
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
            out.write(text)


if __name__ == "__main__":
    main(sys.argv[1])
