#!/usr/bin/env python3
"""Writes the headers, sources and SWIG declarations that the tables of this folder define.

    python3 generate.py --out-dir DIR [--tables-dir DIR]
    python3 generate.py --list

Each kind of output is a module of this folder with two functions: outputs(), the files it
writes (relative to the output folder, known without reading the tables), and files(directory,
t), their contents. --list prints every output file, one a line; the build and the tests take
the list from there. A new output is a new module added to OUTPUT_MODULES.

An output file is rewritten only when its content changes, so the build does not recompile
what includes it after an edit that leaves it as it was. Prints nothing on success; a fault
in a table is reported with its file and line and a non-zero exit status.
"""

import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tables  # noqa: E402  (found next to this script)
import enumeration_headers  # noqa: E402
import feature_classes  # noqa: E402
import pixel_formats  # noqa: E402
import swig_declarations  # noqa: E402
import camera_feature_members  # noqa: E402

OUTPUT_MODULES = (enumeration_headers, pixel_formats, feature_classes, swig_declarations, camera_feature_members)


def listed_outputs():
    """Every output file, relative to the output folder, in the modules' order."""
    return [path for module in OUTPUT_MODULES for path in module.outputs()]


def render(directory, t):
    """Output path -> content, for every module; a module must write exactly what it lists."""
    out = {}
    for module in OUTPUT_MODULES:
        written = module.files(directory, t)
        if sorted(written) != sorted(module.outputs()):
            raise RuntimeError(
                "%s writes %s but lists %s" % (module.__name__, sorted(written), sorted(module.outputs()))
            )
        out.update(written)
    return out


def write_if_changed(path, text):
    data = text.encode("utf-8")
    try:
        with open(path, "rb") as stream:
            if stream.read() == data:
                return
    except FileNotFoundError:
        pass
    folder = os.path.dirname(path)
    os.makedirs(folder, exist_ok=True)
    # Written beside the target and renamed over it, so a parallel build never reads half a file.
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".tmp-", suffix=os.path.basename(path))
    try:
        with os.fdopen(handle, "wb") as stream:
            stream.write(data)
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    action = parser.add_mutually_exclusive_group(required=True)
    action.add_argument("--out-dir", help="folder that receives include/, src/ and swig/")
    action.add_argument("--list", action="store_true", help="print the output files, one a line")
    parser.add_argument(
        "--tables-dir", help="folder of the tables (default: the folder of this script)"
    )
    args = parser.parse_args(argv)
    if args.list:
        print("\n".join(listed_outputs()))
        return 0
    try:
        loaded = tables.load(args.tables_dir)
        outputs = render(args.tables_dir or tables.HERE, loaded)
    except tables.TableError as error:
        print("generate.py: error: %s" % error, file=sys.stderr)
        return 1
    for relative, text in outputs.items():
        write_if_changed(os.path.join(args.out_dir, relative), text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
