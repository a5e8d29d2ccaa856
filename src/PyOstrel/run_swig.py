"""Runs SWIG for the PyOstrel module; keeps unchanged outputs and fixes the dependency file.

SWIG runs from src/PyOstrel with the SDK headers on the relative path ../../include, so
that the file names it expands into constants read as the SDK documents them. It writes
those relative paths into its dependency file too; Ninja would resolve them against the
build tree, so they are made absolute here.

SWIG writes into a scratch folder first and an output replaces the previous one only when
its content differs: a header edit that does not change the wrapper (a comment, say) then
does not recompile the wrapper, which is by far the slowest file of the build.

One fix is applied to the generated wrapper: the dispatcher of a comparison operator
(python:maybecall) answers NotImplemented when no form fits, but SWIG leaves the error of the
failed argument checks pending (an argument-count error, a str that UTF-8 cannot encode), which
Python then reports as SystemError "returned a result with an exception set". The pending error
is cleared there, as the single forms already do.
"""
import filecmp
import os
import re
import shutil
import subprocess
import sys
import tempfile


def option_value(args, name):
    return args[args.index(name) + 1]


# The end of an operator dispatcher as SWIG writes it: the fail label reached when no overload
# fits, returning NotImplemented without clearing the error.
DISPATCH_FAIL = re.compile(r"(\n  \}\n  \nfail:\n)(  Py_INCREF\(Py_NotImplemented\);\n  return Py_NotImplemented;\n)")


def clear_dispatch_errors(path):
    with open(path) as f:
        text = f.read()
    text, count = DISPATCH_FAIL.subn(r"\1  PyErr_Clear();\n\2", text)
    if count == 0:
        sys.exit("run_swig.py: no operator dispatcher found to fix; has SWIG changed its output?")
    with open(path, "w") as f:
        f.write(text)


def main():
    args = sys.argv[1:]
    depfile = option_value(args, "-MF")
    wrapper = option_value(args, "-o")
    header = option_value(args, "-oh")
    outdir = option_value(args, "-outdir")
    proxy = os.path.join(outdir, "PyOstrel.py")
    cwd = os.getcwd()

    with tempfile.TemporaryDirectory(dir=outdir) as scratch:
        targets = {wrapper: os.path.join(scratch, os.path.basename(wrapper)),
                   header: os.path.join(scratch, os.path.basename(header)),
                   proxy: os.path.join(scratch, "PyOstrel.py")}
        swig_args = list(args)
        swig_args[swig_args.index("-o") + 1] = targets[wrapper]
        swig_args[swig_args.index("-oh") + 1] = targets[header]
        swig_args[swig_args.index("-outdir") + 1] = scratch
        result = subprocess.run(swig_args)
        if result.returncode != 0:
            return result.returncode
        clear_dispatch_errors(targets[wrapper])
        for final, fresh in targets.items():
            if not (os.path.exists(final) and filecmp.cmp(final, fresh, shallow=False)):
                shutil.move(fresh, final)

    with open(depfile) as f:
        entries = f.read().replace("\\\n", " ").split()
    out = []
    for entry in entries:
        if entry.endswith(":"):
            out.append(os.path.abspath(wrapper) + ":")
            continue
        path = entry if os.path.isabs(entry) else os.path.normpath(os.path.join(cwd, entry))
        out.append(path.replace(" ", "\\ "))
    with open(depfile, "w") as f:
        f.write(out[0] + " " + " \\\n  ".join(out[1:]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
