#!/usr/bin/env python3
"""The backend of a repository for Ombrel: a skeleton to copy and fill in.

Ombrel is the wizard in front of this repository. It never installs anything
itself: it starts this script as `python3 lib/rice.py OPTION...` from the
repository's root, asks it what to offer (--catalog), what a selection would
do (--plan) and which backups and config updates exist, and then hands it the
steps of the workflow the user chose (--install-packages, --apply-configs...).
docs/backend.md in Ombrel's sources tells every option; `ombrel --check`
checks this script against it.

Here every step only prints what it would do and exits 0, so the skeleton is
safe to try. Replace the bodies of the step functions with real work, one at
a time. Nothing but Python's standard library is used. The one file this
script writes is local/devices.json (see save_device).
"""

import argparse
import difflib
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Device presets the repository shares: commit this file. Each machine's own,
# saved with --save-device, go to local/devices.json and win over a shared one
# of the same name; keep local/ out of version control.
SHARED_DEVICES = os.path.join(ROOT, "devices.json")
DEVICES = os.path.join(ROOT, "local", "devices.json")

# What each package group installs. The catalogue lists the groups; the
# packages are this script's own business (Ombrel never sees them).
PACKAGES = {
    "base": ["curl", "git", "htop", "rsync", "unzip"],
    "desktop": ["file-manager", "image-viewer", "pdf-viewer"],
    "office": ["office-suite", "spell-checker"],
    "media": ["music-player", "video-player"],
    "games": ["game-launcher"],
}


def preset(profile, groups, configs, extras, flatpaks, services):
    """A selection record: the form of a preset and of the user's choices.

    "profile" is the preset's id in the offers below. This repository offers
    no kernel and no bootloader rows, so "kernel" and "bootloader" stay empty
    and no step acts on them."""
    return {"name": "", "profile": profile, "groups": groups, "configs": configs,
            "kernel": "", "bootloader": "", "extras": extras,
            "firefox_privacy": False, "spotify_custom": False,
            "flatpaks": flatpaks, "services": services}


CATALOG = {
    # The "Package sections" screen: the groups, in the order it lists them.
    "groups": ["base", "desktop", "office", "media", "games"],
    # The "Optional app configs" screen. "autostart" is not listed there: it
    # is the autostart switch of the next screen (offered below).
    "configs": {
        "autostart": {"label": "Start chosen apps at login", "group": "session"},
        "shell": {"label": "Shell aliases and prompt", "group": "shell"},
        "editor": {"label": "Text editor settings", "group": "apps"},
    },
    # Extras and their labels, for the "Kernel, bootloader and extras"
    # screen. Only those named in the offers' "extras" get a row.
    "extras": {
        "printing": "Printer drivers and the print service",
        "codecs": "Extra audio and video codecs",
    },
    # The "Flatpaks and optional services" screen: every Flatpak application
    # (the group is shown beside the label)...
    "flatpaks": {
        "org.example.Notes": {"label": "Notes", "group": "office"},
        "org.example.Paint": {"label": "Paint", "group": "graphics"},
    },
    # ...and the services: "system" ones are enabled under sudo, "user" ones
    # without it. Only those named in the offers' "services" get a row.
    "services": {
        "firewall": {"label": "Firewall", "scope": "system"},
        "printing": {"label": "Print service", "scope": "system"},
        "sync": {"label": "File sync for your home folder", "scope": "user"},
    },
    # Filled in by catalog() from devices.json and local/devices.json.
    "devices": {},
    # What the wizard offers, and in which order. Without this member Ombrel
    # shows the fixed rows of its demo repository instead.
    "offers": {
        "version": 1,
        # The "Preset" screen, then the device presets. Choosing a row
        # copies its selection; the first one is where the wizard starts.
        "presets": [
            {"id": "desk", "label": "Desk — office machine with printing",
             "selection": preset("desk", ["base", "desktop", "office"], ["autostart", "shell", "editor"],
                                 ["printing"], ["org.example.Notes"], ["firewall", "printing", "sync"])},
            {"id": "minimal", "label": "Minimal — base tools only",
             "selection": preset("minimal", ["base"], ["shell"], [], [], ["firewall"])},
        ],
        # "games" is shown with this label; the other groups show bare.
        "group_labels": {"games": "games (optional)"},
        # No "kernels" and no "bootloaders": no such rows are shown, and the
        # full restore never deploys a bootloader. No Firefox or Spotify
        # switch either: only the autostart switch is offered.
        "extras": ["printing", "codecs"],
        "switches": [{"id": "autostart", "label": "Start chosen apps at login"}],
        "services": ["firewall", "printing", "sync"],
        # The config rows in this order (without it, by key).
        "configs": ["shell", "editor"],
        # Titles of the choice screens; those not named keep their usual
        # one. With no kernel or bootloader rows, the third screen holds
        # only the extras and the switch.
        "titles": {"kernel": "Extras and autostart"},
    },
}


def load_devices(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        return {}


def local_devices():
    return load_devices(DEVICES)


def catalog():
    # The shared device presets, with this machine's own over them.
    devices = dict(load_devices(SHARED_DEVICES), **local_devices())
    return dict(CATALOG, devices=devices)


def read_selection(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def listed(selection, key):
    """A list of the selection; Ombrel may write null for an empty one."""
    return selection.get(key) or []


def plan(selection):
    """What a full restore of `selection` would do: shown on the final preview."""
    lines = ["Plan for the preset %s" % (selection.get("profile") or "(none)"), ""]
    for group in listed(selection, "groups"):
        lines.append("packages %s: %s" % (group, " ".join(PACKAGES.get(group, ["(unknown group)"]))))
    for name, key in [("extras", "extras"), ("configs", "configs"), ("Flatpaks", "flatpaks"),
                      ("services", "services")]:
        lines.append("%s: %s" % (name, ", ".join(listed(selection, key)) or "none"))
    lines += ["", "Nothing has been changed yet: every step of this repository only prints what it would do."]
    return lines


# Config backups and pending config updates. A real repository finds these on
# disk; here both lists are fixed. A pending update holds the installed text
# and the repository's; its diff is made from the two.
BACKUPS = {"2024-01-31T09-00-00": ["~/.bashrc.d/aliases.sh", "~/.config/editor/settings.json"]}
PROPOSALS = {"editor": {"target": "~/.config/editor/settings.json", "status": "ready",
                        "installed": '{\n  "tab_size": 8\n}\n',
                        "repository": '{\n  "tab_size": 4\n}\n'}}


def lookup(table, ident, what):
    if ident not in table:
        raise SystemExit("rice.py: no %s %r" % (what, ident))  # exit status 1, the text on standard error
    return table[ident]


def proposal_plan(ident):
    # The diff of a pending update. Ombrel reads its third line: "Status: "
    # and one of ready, unchanged (both accepted with Enter) or stale.
    # unified_diff writes the "---" and "+++" lines itself.
    p = lookup(PROPOSALS, ident, "pending update")
    diff = difflib.unified_diff(p["installed"].splitlines(), p["repository"].splitlines(),
                                "%s (installed)" % p["target"], "%s (repository)" % p["target"], lineterm="")
    return ["Proposal: " + ident, "Target: " + p["target"], "Status: " + p["status"]] + list(diff)


def confirm(question):
    """Asks on the terminal before a step changes anything; only "y" or "yes"
    goes on. A no (Enter alone, end of input, Ctrl+C) ends the step with exit
    status 130, and Ombrel reports the workflow as cancelled. Without a
    terminal on standard input nobody can be asked: whoever ran the step that
    way asked for it, and it goes on."""
    if not sys.stdin.isatty():
        return
    try:
        answer = input("%s [y/N] " % question)
    except (EOFError, KeyboardInterrupt):
        print()
        answer = ""
    if answer.strip().lower() not in ("y", "yes"):
        print("Declined: nothing was changed.")
        sys.exit(130)


def save_device(selection, name):
    # The one write: the selection becomes the device preset `name`, which
    # the catalogue lists under "devices" from the next start on. Replacing
    # one that exists is asked first.
    if name in catalog()["devices"]:
        confirm("The device preset %s exists. Replace it?" % name)
    devices = local_devices()
    devices[name] = dict(selection, name=name)
    os.makedirs(os.path.dirname(DEVICES), exist_ok=True)
    with open(DEVICES, "w", encoding="utf-8") as f:
        json.dump(devices, f, indent=2)
    return "--save-device: saved the device preset %s in %s" % (name, DEVICES)


def enable_services(selection):
    # Ombrel runs this step once per scope the chosen services have: under
    # sudo for the "system" ones, then as the user for the "user" ones, and
    # names the scope in OMBREL_SERVICE_SCOPE (as root without sudo, both
    # runs are root's own: only the variable tells them apart).
    scope = os.environ.get("OMBREL_SERVICE_SCOPE")
    if scope not in ("system", "user"):
        raise SystemExit("rice.py: --enable-services needs OMBREL_SERVICE_SCOPE=system or =user")
    services = CATALOG["services"]
    chosen = [s for s in listed(selection, "services") if services.get(s, {}).get("scope") == scope]
    return "--enable-services: would enable the %s services: %s" % (scope, ", ".join(chosen) or "none")


def step(args, selection):
    """One workflow step: the line it prints in the user's terminal."""
    def names(key):
        return ", ".join(listed(selection, key)) or "none"

    if args.check_configs:
        return "--check-configs: would compare the configs %s with the installed copies" % names("configs")
    if args.install_packages:  # under sudo
        packages = [p for g in listed(selection, "groups") for p in PACKAGES.get(g, [])]
        return "--install-packages: would install %s and the extras %s" % (" ".join(packages) or "nothing", names("extras"))
    if args.install_flatpaks:
        return "--install-flatpaks: would install the Flatpaks %s" % names("flatpaks")
    if args.enable_services:
        return enable_services(selection)
    if args.apply_configs:
        return "--apply-configs: would %s the configs %s" % ("update" if args.update else "apply", names("configs"))
    if args.deploy_bootloader:  # under sudo; not run while no bootloader is offered
        return "--deploy-bootloader: this repository deploys no bootloader"
    if args.restore_backup:  # asks first
        files = lookup(BACKUPS, args.restore_backup, "backup")
        confirm("Restore backup %s and copy back %d files?" % (args.restore_backup, len(files)))
        return "--restore-backup: would copy back %s" % ", ".join(files)
    if args.accept_proposal:  # asks first, unless it would change nothing
        proposal = lookup(PROPOSALS, args.accept_proposal, "pending update")
        if proposal["status"] == "unchanged":
            return "--accept-proposal: %s already matches; nothing to do" % proposal["target"]
        confirm("Accept the update %s and write %s?" % (args.accept_proposal, proposal["target"]))
        return "--accept-proposal: would write %s" % proposal["target"]
    if args.save_device:
        return save_device(selection, args.save_device)
    return None


def main():
    p = argparse.ArgumentParser(description="Backend of this repository, run by Ombrel.")
    # Queries: they print an answer and change nothing.
    p.add_argument("--catalog", action="store_true")
    p.add_argument("--plan", action="store_true")
    p.add_argument("--list-backups", action="store_true")
    p.add_argument("--backup-plan", metavar="ID")
    p.add_argument("--list-proposals", action="store_true")
    p.add_argument("--proposal-plan", metavar="ID")
    # Workflow steps: each gets --selection local/selection.json and --run-id.
    p.add_argument("--selection", metavar="FILE")
    p.add_argument("--run-id", metavar="ID")
    for flag in ["--check-configs", "--install-packages", "--install-flatpaks", "--enable-services",
                 "--apply-configs", "--update", "--deploy-bootloader", "--summary"]:
        p.add_argument(flag, action="store_true")
    p.add_argument("--restore-backup", metavar="ID")
    p.add_argument("--accept-proposal", metavar="ID")
    p.add_argument("--save-device", metavar="NAME")
    p.add_argument("--workflow", metavar="NAME")
    p.add_argument("--execution-error", metavar="TEXT")
    args = p.parse_args()

    if args.catalog:
        print(json.dumps(catalog(), indent=2, ensure_ascii=False))
    elif args.list_backups:  # nothing but the JSON may be printed
        print(json.dumps([{"id": i, "count": len(files)} for i, files in BACKUPS.items()]))
    elif args.backup_plan is not None:
        files = lookup(BACKUPS, args.backup_plan, "backup")
        print("\n".join(["Restoring backup %s would copy back:" % args.backup_plan] + ["  " + f for f in files]))
    elif args.list_proposals:
        print(json.dumps([{"id": i, "target": p["target"], "status": p["status"]} for i, p in PROPOSALS.items()]))
    elif args.proposal_plan is not None:
        print("\n".join(proposal_plan(args.proposal_plan)))
    elif args.summary:  # the last step of every workflow
        result = "failed: " + args.execution_error if args.execution_error else "done"
        print("Summary of the %s workflow (run %s): %s" % (args.workflow, args.run_id, result))
    elif args.selection is None:
        p.error("--plan and the workflow steps need --selection FILE")
    elif args.plan:
        print("\n".join(plan(read_selection(args.selection))))
    else:
        line = step(args, read_selection(args.selection))
        if line is None:
            p.error("no query or workflow step given")
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
