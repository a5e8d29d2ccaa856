"""Runs SWIG for the PyOstrel module and makes its dependency file usable by Ninja.

SWIG runs from src/PyOstrel with the SDK headers on the relative path ../../include, so
that the file names it expands into constants read as the SDK documents them. It writes
those relative paths into its dependency file too; Ninja would resolve them against the
build tree, so they are made absolute here.
"""
import os
import subprocess
import sys


def main():
    args = sys.argv[1:]
    depfile = args[args.index("-MF") + 1]
    cwd = os.getcwd()
    result = subprocess.run(args)
    if result.returncode != 0:
        return result.returncode
    with open(depfile) as f:
        text = f.read()
    entries = text.replace("\\\n", " ").split()
    out = []
    for entry in entries:
        if entry.endswith(":"):
            out.append(entry)
            continue
        path = entry if os.path.isabs(entry) else os.path.normpath(os.path.join(cwd, entry))
        out.append(path.replace(" ", "\\ "))
    with open(depfile, "w") as f:
        f.write(out[0] + " " + " \\\n  ".join(out[1:]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
