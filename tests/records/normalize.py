"""Prints a record document as the reading rules take it, one line per field.

Usage: normalize.py KIND FILE [KIND FILE ...], KIND being catalog, backups or
proposals; each document's lines follow a line "== N", N counting from 0.
Meant for well-formed documents with exact keys and values of the right kind:
the line form is what the record tests compare with their own decoding.
"""
import json
import sys

SELECTION = [("name", "text"), ("profile", "text"), ("groups", "list"), ("configs", "list"),
             ("kernel", "text"), ("bootloader", "text"), ("extras", "list"),
             ("firefox_privacy", "bool"), ("spotify_custom", "bool"), ("flatpaks", "list"),
             ("services", "list")]
CONFIG = [("label", "text"), ("group", "text")]
OPTION = [("label", "text"), ("group", "text"), ("scope", "text")]
CATALOG = [("groups", "list"), ("configs", ("map", CONFIG)), ("extras", ("map", "text")),
           ("flatpaks", ("map", OPTION)), ("services", ("map", OPTION)),
           ("stock", SELECTION), ("ryzen", SELECTION), ("devices", ("map", SELECTION))]
BACKUP = [("id", "text"), ("count", "int")]
PROPOSAL = [("id", "text"), ("target", "text"), ("status", "text")]


def hexed(text):
    return text.encode("utf-8").hex()


def emit(kind, value, path, out):
    if kind == "text":
        out.append(f"{path}=s:{hexed(value or '')}")
    elif kind == "bool":
        out.append(f"{path}=b:{1 if value else 0}")
    elif kind == "int":
        out.append(f"{path}=i:{value or 0}")
    elif kind == "list":
        if value is None:
            out.append(f"{path}=null")
        else:
            out.append(f"{path}=[{len(value)}]")
            for i, element in enumerate(value):
                emit("text", element, f"{path}/{i}", out)
    elif isinstance(kind, tuple):
        if value is None:
            out.append(f"{path}=null")
        else:
            out.append(f"{path}={{{len(value)}}}")
            for key in sorted(value, key=lambda k: k.encode("utf-8")):
                emit(kind[1], value[key], f"{path}/{hexed(key)}", out)
    else:
        record = value or {}
        for key, field in kind:
            emit(field, record.get(key), f"{path}/{key}", out)


def normalize(kind, path, out):
    with open(path, "rb") as f:
        document = json.loads(f.read().decode("utf-8"))
    if kind == "catalog":
        emit(CATALOG, document, "", out)
    else:
        fields = BACKUP if kind == "backups" else PROPOSAL
        entries = document or []
        out.append(f"=[{len(entries)}]")
        for i, entry in enumerate(entries):
            emit(fields, entry, f"/{i}", out)


def main():
    args = sys.argv[1:]
    out = []
    for n in range(len(args) // 2):
        out.append(f"== {n}")
        normalize(args[2 * n], args[2 * n + 1], out)
    sys.stdout.write("".join(line + "\n" for line in out))


if __name__ == "__main__":
    main()
