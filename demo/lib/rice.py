#!/usr/bin/env python3
"""Backend of the demo repository.

It answers every query and workflow step that Ombrel sends, in dry-run form:
each step reports what it would do and changes nothing on the machine. The
only files it writes live under the demo repository's own local/ folder:
device presets saved with --save-device, and the record of the steps of each
run that --summary reads back.
"""

import argparse
import json
import os
import re
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(REPO, "data")
LOCAL = os.path.join(REPO, "local")
SAVED_DEVICES = os.path.join(LOCAL, "devices.json")
RUNS = os.path.join(LOCAL, "runs")

KERNELS = {
    "binary": "generic binary kernel",
    "custom": "custom kernel, with the generic binary kernel as fallback",
}
BOOTLOADERS = {
    "keep": "keep the existing bootloader",
    "limine": "Limine",
    "grub": "GRUB",
}
EXTRA_PACKAGES = {
    "nvidia": ["nvidia-driver", "nvidia-settings", "nvidia-vaapi-driver"],
    "btrfs": ["btrfs-progs", "snapshot-manager", "snapshot-boot-entries"],
    "filelight": ["filelight"],
}
CONFIG_TARGETS = {
    "autostart": "~/.config/autostart/",
    "terminal": "~/.config/terminal/",
    "editor": "~/.config/editor/",
    "file-manager": "~/.config/file-manager/",
    "launcher": "~/.config/launcher/",
    "notifications": "~/.config/notifications/",
    "shell-prompt": "~/.bashrc.d/prompt.sh",
}


class Failure(Exception):
    """A failure reported on standard error with exit status 1."""


class Declined(Exception):
    """The user said no: the step changed nothing, exit status 130."""


# The lines that open a step's output, until they are printed.
HEADING = []


def confirm(question):
    """Asks `question` on the terminal and goes on only on "y" or "yes".

    Enter alone, any other answer, end of input and Ctrl+C all decline.
    Without a terminal on standard input there is nobody to ask: the caller
    that ran the step without one asked for the step itself, and it goes on."""
    if not sys.stdin.isatty():
        return
    if HEADING:
        emit(HEADING)
        HEADING.clear()
    sys.stdout.write("%s [y/N] " % question)
    sys.stdout.flush()
    try:
        answer = sys.stdin.readline()
    except KeyboardInterrupt:
        sys.stdout.write("\n")
        answer = ""
    if answer.strip().lower() not in ("y", "yes"):
        raise Declined()


def load(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        return json.load(f)


def saved_devices():
    try:
        with open(SAVED_DEVICES, encoding="utf-8") as f:
            devices = json.load(f)
    except FileNotFoundError:
        return {}
    except (OSError, ValueError) as e:
        raise Failure("cannot read saved device presets %s: %s" % (SAVED_DEVICES, e))
    if not isinstance(devices, dict):
        raise Failure("saved device presets %s: not a JSON object" % SAVED_DEVICES)
    return devices


def catalog():
    result = load("catalog.json")
    devices = load("devices.json")
    devices.update(saved_devices())
    result["devices"] = devices
    return result


def items(selection, key):
    """A list field of the selection; null and missing read as empty."""
    value = selection.get(key)
    if value is None:
        return []
    if not isinstance(value, list):
        raise Failure('selection field "%s" is not a list' % key)
    return [str(v) for v in value]


def read_selection(path):
    if not path:
        raise Failure("--selection FILE is required")
    try:
        with open(path, encoding="utf-8") as f:
            selection = json.load(f)
    except OSError as e:
        raise Failure("cannot read selection %s: %s" % (path, e.strerror or e))
    except ValueError as e:
        raise Failure("selection %s is not valid JSON: %s" % (path, e))
    if not isinstance(selection, dict):
        raise Failure("selection %s is not a JSON object" % path)
    return selection


def find(entries, ident, kind):
    for entry in entries:
        if entry.get("id") == ident:
            return entry
    known = ", ".join(e.get("id", "") for e in entries)
    raise Failure("unknown %s: %s (known: %s)" % (kind, ident, known))


def yes_no(value):
    return "yes" if value else "no"


def describe(selection, path):
    """The lines that name the selection file and what it holds."""
    name = selection.get("name") or ""
    lines = [
        "Selection file: %s" % path,
        "  device preset:  %s" % (name if name else "(none)"),
        "  profile:        %s" % (selection.get("profile") or "(none)"),
        "  package groups: %s" % (", ".join(items(selection, "groups")) or "(none)"),
        "  app configs:    %s" % (", ".join(items(selection, "configs")) or "(none)"),
        "  kernel:         %s" % (selection.get("kernel") or "(none)"),
        "  bootloader:     %s" % (selection.get("bootloader") or "(none)"),
        "  extras:         %s" % (", ".join(items(selection, "extras")) or "(none)"),
        "  Firefox privacy setup:  %s" % yes_no(selection.get("firefox_privacy")),
        "  Spotify customization:  %s" % yes_no(selection.get("spotify_custom")),
        "  Flatpaks:       %s" % (", ".join(items(selection, "flatpaks")) or "(none)"),
        "  services:       %s" % (", ".join(items(selection, "services")) or "(none)"),
    ]
    return lines


def services_by_scope(selection, cat):
    scopes = {"system": [], "user": [], "unknown": []}
    for ident in items(selection, "services"):
        scope = cat["services"].get(ident, {}).get("scope", "")
        scopes[scope if scope in ("system", "user") else "unknown"].append(ident)
    return scopes


def needs_packages(selection):
    return bool(
        items(selection, "groups")
        or items(selection, "extras")
        or items(selection, "flatpaks")
        or items(selection, "services")
        or selection.get("bootloader") != "keep"
    )


def plan(selection, path):
    cat = catalog()
    packages = load("packages.json")
    out = ["Plan for the selection in %s" % path, ""]
    name = selection.get("name") or ""
    profile = selection.get("profile") or "(none)"
    out.append("Preset: %s%s" % (profile, " — device preset %s" % name if name else ""))
    kernel = selection.get("kernel") or ""
    out.append("Kernel: %s" % KERNELS.get(kernel, "unknown kernel choice %r" % kernel))
    bootloader = selection.get("bootloader") or ""
    out.append("Bootloader: %s" % BOOTLOADERS.get(bootloader, "unknown bootloader choice %r" % bootloader))
    out.append("")

    groups = items(selection, "groups")
    out.append("Package groups (%d):" % len(groups))
    for group in groups:
        if group in packages:
            out.append("  %s: %s" % (group, " ".join(packages[group])))
        else:
            out.append("  %s: not a package group of this repository; it would be skipped" % group)
    extras = items(selection, "extras")
    out.append("Extras (%d):" % len(extras))
    for extra in extras:
        label = cat["extras"].get(extra)
        if label is None:
            out.append("  %s: unknown extra; it would be skipped" % extra)
        else:
            out.append("  %s (%s): %s" % (extra, label, " ".join(EXTRA_PACKAGES.get(extra, []))))
    out.append("")

    configs = items(selection, "configs")
    out.append("App configs (%d):" % len(configs))
    for config in configs:
        entry = cat["configs"].get(config)
        if entry is None:
            out.append("  %s: unknown config; it would be skipped" % config)
        else:
            out.append("  %s: %s -> %s" % (config, entry["label"], CONFIG_TARGETS.get(config, "~/.config/")))
    flatpaks = items(selection, "flatpaks")
    out.append("Flatpak applications (%d):" % len(flatpaks))
    for app in flatpaks:
        entry = cat["flatpaks"].get(app)
        out.append("  %s: %s" % (app, "%s [%s]" % (entry["label"], entry["group"]) if entry else "unknown application"))
    scopes = services_by_scope(selection, cat)
    out.append("Services:")
    out.append("  system (enabled under sudo): %s" % (", ".join(scopes["system"]) or "none"))
    out.append("  user (enabled for you): %s" % (", ".join(scopes["user"]) or "none"))
    if scopes["unknown"]:
        out.append("  unknown, skipped: %s" % ", ".join(scopes["unknown"]))
    out.append("Firefox privacy setup: %s" % yes_no(selection.get("firefox_privacy")))
    out.append("Spotify customization: %s" % yes_no(selection.get("spotify_custom")))
    out.append("")

    steps = ["--check-configs"]
    if needs_packages(selection):
        steps.append("--install-packages (sudo)")
    if flatpaks:
        steps.append("--install-flatpaks")
    if items(selection, "services"):
        steps.append("--enable-services")
    if configs:
        steps.append("--apply-configs")
    if bootloader != "keep":
        steps.append("--deploy-bootloader (sudo)")
    out.append("A full restore would run: %s, then the summary." % ", ".join(steps))
    out.append("This is the demo repository: every step only reports what it would do; nothing on this machine is changed.")
    return out


def record(run_id, line):
    """Notes a finished step for the summary of its run. Best effort: a step
    that cannot write its note still did its work."""
    try:
        os.makedirs(RUNS, exist_ok=True)
        path = os.path.join(RUNS, run_id + ".log")
        with open(path, "a", encoding="utf-8") as f:
            f.write(line + "\n")
        hand_back_to_user(RUNS)
        hand_back_to_user(path)
    except OSError:
        pass


def hand_back_to_user(path):
    # A step under sudo must not leave files that the user's own steps of the
    # same run cannot append to.
    uid, gid = os.environ.get("SUDO_UID"), os.environ.get("SUDO_GID")
    if os.geteuid() == 0 and uid and gid:
        try:
            os.chown(path, int(uid), int(gid))
        except (OSError, ValueError):
            pass


def who():
    return "as root" if os.geteuid() == 0 else "as user %d" % os.geteuid()


def step_check_configs(selection, cat, args):
    configs = items(selection, "configs")
    out = ["Would check %d app config(s) against their installed copies: %s" % (len(configs), ", ".join(configs) or "none")]
    for proposal in load("proposals.json"):
        out.append("  pending update %s for %s: %s" % (proposal["id"], proposal["target"], proposal["status"]))
    return out


def step_install_packages(selection, cat, args):
    packages = load("packages.json")
    out = ["Would install packages (%s):" % who()]
    for group in items(selection, "groups"):
        out.append("  %s: %s" % (group, " ".join(packages.get(group, ["(unknown group, skipped)"]))))
    for extra in items(selection, "extras"):
        out.append("  extra %s: %s" % (extra, " ".join(EXTRA_PACKAGES.get(extra, ["(unknown extra, skipped)"]))))
    if items(selection, "flatpaks"):
        out.append("  flatpak (runtime for the Flatpak applications)")
    kernel = selection.get("kernel") or ""
    out.append("  kernel: %s" % KERNELS.get(kernel, "unknown choice %r, left as it is" % kernel))
    bootloader = selection.get("bootloader") or ""
    if bootloader in ("limine", "grub"):
        out.append("  bootloader package: %s" % bootloader)
    return out


def step_install_flatpaks(selection, cat, args):
    out = ["Would install Flatpak applications:"]
    for app in items(selection, "flatpaks"):
        entry = cat["flatpaks"].get(app)
        out.append("  %s%s" % (app, " (%s)" % entry["label"] if entry else " (unknown, skipped)"))
    if len(out) == 1:
        out.append("  none selected")
    return out


def step_enable_services(selection, cat, args):
    scopes = services_by_scope(selection, cat)
    # Ombrel runs this step under sudo for the system services and without it
    # for the user services, and names the scope in OMBREL_SERVICE_SCOPE: as
    # root on a system without sudo both runs are root's own. Run by hand
    # without it, the step goes by who runs it.
    scope = os.environ.get("OMBREL_SERVICE_SCOPE", "")
    if scope not in ("system", "user"):
        scope = "system" if os.geteuid() == 0 else "user"
    chosen = scopes[scope]
    out = ["Would enable %s services (%s): %s" % (scope, who(), ", ".join(chosen) or "none")]
    for ident in chosen:
        out.append("  %s: %s" % (ident, cat["services"][ident]["label"]))
    return out


def step_apply_configs(selection, cat, args):
    verb = "update" if args.update else "apply"
    out = ["Would %s app configs:" % verb]
    for config in items(selection, "configs"):
        out.append("  %s -> %s" % (config, CONFIG_TARGETS.get(config, "(unknown config, skipped)")))
    if args.update:
        for proposal in load("proposals.json"):
            if proposal["status"] == "ready":
                out.append("  would take the ready update %s for %s" % (proposal["id"], proposal["target"]))
    if selection.get("firefox_privacy"):
        out.append("  Firefox privacy setup: would write user.js to the default profile")
    if selection.get("spotify_custom"):
        out.append("  Spotify customization: would run the customization script")
    return out


def step_deploy_bootloader(selection, cat, args):
    bootloader = selection.get("bootloader") or ""
    if bootloader == "keep":
        return ["The selection keeps the existing bootloader: nothing to deploy."]
    if bootloader not in BOOTLOADERS:
        raise Failure("unknown bootloader %r in the selection" % bootloader)
    kernel = KERNELS.get(selection.get("kernel") or "", "the installed kernel")
    return ["Would deploy %s (%s) with boot entries for the %s." % (BOOTLOADERS[bootloader], who(), kernel)]


def step_restore_backup(selection, cat, args):
    backup = find(load("backups.json"), args.restore_backup, "backup")
    confirm("Restore backup %s (%d files; the current ones are saved first)?" % (backup["id"], len(backup["files"])))
    out = ["Would restore backup %s (%d files):" % (backup["id"], len(backup["files"]))]
    out += ["  %s" % f for f in backup["files"]]
    return out


def step_accept_proposal(selection, cat, args):
    proposal = find(load("proposals.json"), args.accept_proposal, "proposal")
    if proposal["status"] == "stale":
        raise Failure("proposal %s is stale: %s changed since it was made; check the configs again" % (proposal["id"], proposal["target"]))
    if proposal["status"] == "unchanged":
        return ["Proposal %s changes nothing in %s: nothing to accept." % (proposal["id"], proposal["target"])]
    confirm("Accept proposal %s and write %s?" % (proposal["id"], proposal["target"]))
    return ["Would accept proposal %s and write %s (%d changed lines)." % (
        proposal["id"], proposal["target"], sum(1 for l in proposal["diff"] if l[:1] in "+-"))]


def step_save_device(selection, cat, args):
    name = args.save_device
    if not name.strip():
        raise Failure("a device preset needs a name")
    if name in cat["devices"]:
        confirm("The device preset %s exists. Replace it?" % name)
    preset = dict(selection)
    preset["name"] = name
    devices = saved_devices()
    devices[name] = preset
    os.makedirs(LOCAL, exist_ok=True)
    temporary = SAVED_DEVICES + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        json.dump(devices, f, indent=2, sort_keys=True)
        f.write("\n")
    os.replace(temporary, SAVED_DEVICES)
    return ["Saved device preset %s to %s; the catalogue now lists it." % (name, SAVED_DEVICES)]


STEPS = [
    ("check_configs", "--check-configs", step_check_configs),
    ("install_packages", "--install-packages", step_install_packages),
    ("install_flatpaks", "--install-flatpaks", step_install_flatpaks),
    ("enable_services", "--enable-services", step_enable_services),
    ("apply_configs", "--apply-configs", step_apply_configs),
    ("deploy_bootloader", "--deploy-bootloader", step_deploy_bootloader),
    ("restore_backup", "--restore-backup", step_restore_backup),
    ("accept_proposal", "--accept-proposal", step_accept_proposal),
    ("save_device", "--save-device", step_save_device),
]


def summary(args):
    out = ["Summary of the %s workflow, run %s" % (args.workflow, args.run_id or "(none)")]
    out.append("Selection file: %s" % (args.selection or "(none)"))
    try:
        with open(os.path.join(RUNS, args.run_id + ".log"), encoding="utf-8") as f:
            done = [line.rstrip("\n") for line in f if line.strip()]
    except (OSError, TypeError):
        done = []
    out.append("Steps completed: %s" % (", ".join(done) or "none"))
    if args.execution_error:
        out.append("Failed: %s" % args.execution_error)
    else:
        out.append("Result: every step succeeded (dry run: nothing was changed)")
    return out


def parse(argv):
    p = argparse.ArgumentParser(prog="rice.py", description="Backend of the Ombrel demo repository (dry run).")
    p.add_argument("--catalog", action="store_true", help="print the catalogue JSON")
    p.add_argument("--plan", action="store_true", help="print the plan for --selection")
    p.add_argument("--list-backups", action="store_true", help="print the config backups as JSON")
    p.add_argument("--list-proposals", action="store_true", help="print the pending config updates as JSON")
    p.add_argument("--backup-plan", metavar="ID", help="print what restoring a backup would do")
    p.add_argument("--proposal-plan", metavar="ID", help="print the diff of a pending update")
    p.add_argument("--selection", metavar="FILE", help="the selection file to read")
    p.add_argument("--run-id", metavar="ID", help="the workflow run this step belongs to")
    p.add_argument("--check-configs", action="store_true")
    p.add_argument("--install-packages", action="store_true")
    p.add_argument("--install-flatpaks", action="store_true")
    p.add_argument("--enable-services", action="store_true")
    p.add_argument("--apply-configs", action="store_true")
    p.add_argument("--update", action="store_true", help="with --apply-configs: take the ready updates")
    p.add_argument("--deploy-bootloader", action="store_true")
    p.add_argument("--restore-backup", metavar="ID")
    p.add_argument("--accept-proposal", metavar="ID")
    p.add_argument("--save-device", metavar="NAME")
    p.add_argument("--summary", action="store_true")
    p.add_argument("--workflow", metavar="NAME")
    p.add_argument("--execution-error", metavar="TEXT")
    return p.parse_args(argv)


def emit(lines):
    sys.stdout.write("\n".join(lines) + "\n")


def run(args):
    queries = [args.catalog, args.plan, args.list_backups, args.list_proposals,
               args.backup_plan is not None, args.proposal_plan is not None, args.summary]
    steps = [(name, option, fn) for name, option, fn in STEPS if getattr(args, name) not in (False, None)]
    if sum(queries) + len(steps) != 1:
        raise Failure("give exactly one query or workflow step (see --help)")

    if args.catalog:
        json.dump(catalog(), sys.stdout, indent=2)
        sys.stdout.write("\n")
    elif args.plan:
        emit(plan(read_selection(args.selection), args.selection))
    elif args.list_backups:
        backups = [{"id": b["id"], "count": len(b["files"])} for b in load("backups.json")]
        json.dump(backups, sys.stdout, indent=2)
        sys.stdout.write("\n")
    elif args.list_proposals:
        proposals = [{"id": p["id"], "target": p["target"], "status": p["status"]} for p in load("proposals.json")]
        json.dump(proposals, sys.stdout, indent=2)
        sys.stdout.write("\n")
    elif args.backup_plan is not None:
        backup = find(load("backups.json"), args.backup_plan, "backup")
        out = ["Restore plan for backup %s" % backup["id"], "%d files would be copied back:" % len(backup["files"])]
        out += ["  %s" % f for f in backup["files"]]
        out.append("Files that exist now would first be saved in a new backup.")
        emit(out)
    elif args.proposal_plan is not None:
        proposal = find(load("proposals.json"), args.proposal_plan, "proposal")
        out = ["Proposal: %s" % proposal["id"], "Target: %s" % proposal["target"], "Status: %s" % proposal["status"]]
        if proposal["diff"]:
            out += ["--- %s (installed)" % proposal["target"], "+++ %s (repository)" % proposal["target"]]
            out += proposal["diff"]
        else:
            out.append("The installed file already matches the repository.")
        emit(out)
    elif args.summary:
        if not args.workflow:
            raise Failure("--summary needs --workflow NAME")
        emit(summary(args))
    else:
        name, option, fn = steps[0]
        if not args.run_id:
            raise Failure("%s needs --run-id ID" % option)
        if not re.fullmatch(r"[A-Za-z0-9._-]+", args.run_id):
            raise Failure("run id %r may hold only letters, digits, '.', '_' and '-'" % args.run_id)
        selection = read_selection(args.selection)
        cat = catalog()
        # What the step is about comes before any question it asks; a step
        # that fails before asking prints nothing on standard output.
        HEADING[:] = ["== %s (run %s) ==" % (option, args.run_id)] + describe(selection, args.selection)
        lines = fn(selection, cat, args)
        emit(HEADING + lines)
        record(args.run_id, option)


def main(argv):
    args = parse(argv)
    try:
        run(args)
    except Failure as e:
        sys.stdout.flush()
        print("rice.py: %s" % e, file=sys.stderr)
        return 1
    except Declined:
        print("Declined: nothing was changed.")
        return 130
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
