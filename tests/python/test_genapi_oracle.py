"""Our GenICam engine against the EMVA reference GenApi (the `genicam` package) on the same XML.

Every description of the project's test data, every description the SDK ships (the simulated
camera's and those of its transport-layer modules) and those of the shared folder of real devices
is loaded into a PyOstrel.NodeMap and into a genicam.genapi.NodeMap, with no device behind either. For
every node both have, the test compares what both can tell without a device: the interface, the
access mode, the visibility, and by interface the value, minimum, maximum and increment, and the
entries of enumerations (symbolic and integer value). A property that raises on both sides (a
register needs a device) is not comparable; one that raises on one side only is a mismatch.

Each side runs in a child interpreter, so that a crash on either side is reported with the node
it was evaluating instead of ending the test run.

Where the reference is known to be wrong and our engine is deliberately sound instead, the node
is listed in REFERENCE_DEFECTS with the reason; nothing else is excused.
"""
import atexit
import json
import math
import pathlib
import shutil
import subprocess
import sys
import tempfile
from xml.etree import ElementTree

import pytest

from conftest import GENICAM_TEST_DATA, NO_SHARED_XML, SOURCE_ROOT, find_shared_xml_dir



def _reference_import_error():
    """Why the reference cannot be imported, or None. Asked of a child interpreter, so that the
    reference's own SWIG module never shares this process with PyOstrel's."""
    probe = subprocess.run([sys.executable, "-c", "import genicam.genapi"], capture_output=True, text=True)
    if probe.returncode == 0:
        return None
    lines = probe.stderr.strip().splitlines()
    return lines[-1] if lines else f"status {probe.returncode}"


if __name__ != "__main__":
    _WHY_NO_REFERENCE = _reference_import_error()
    pytestmark = pytest.mark.skipif(
        _WHY_NO_REFERENCE is not None,
        reason=f"the reference GenApi (PyPI package genicam) cannot be imported: {_WHY_NO_REFERENCE}",
    )

# (file name, node name) -> (properties not compared, why the reference is wrong there).
# "*" stands for every property, and the reference does not even evaluate the node (it would
# crash). Nothing may be listed here unless the reference is shown to be wrong.
LAZY = "the reference evaluates every branch and fails on the one not taken; ours evaluates only what decides the result"
REFERENCE_DEFECTS = {
    ("oracle_formulas.xml", "LazyChoice"): (("value",), LAZY + " (?:)"),
    ("oracle_formulas.xml", "FloatLazyChoice"): (("value",), LAZY + " (?:)"),
    ("oracle_formulas.xml", "LazyAnd"): (("value",), LAZY + " (&&)"),
    ("oracle_formulas.xml", "LazyOr"): (("value",), LAZY + " (||)"),
    ("oracle_formulas.xml", "AndNot"): (("value",), "the reference computes 'a & ~b' as ~b (or ~(a & b) for a literal b); ours as a & (~b)"),
    ("oracle_formulas.xml", "NotNot"): (("value",), "the reference fails on '~~x'; ours gives x"),
    ("oracle_formulas.xml", "LaterExpression"): (("value",), "the reference fails on an expression that uses one declared after it; ours orders them"),
    ("oracle_formulas.xml", "MinDividedByMinusOne"): (("*",), "INT64_MIN / -1 kills the reference's process; ours wraps to INT64_MIN"),
    ("oracle_formulas.xml", "MinModuloMinusOne"): (("*",), "INT64_MIN % -1 kills the reference's process; ours gives 0"),
    ("oracle_references.xml", "CategoryAvailableByFalse"): (
        ("access",),
        "the reference ignores pIsAvailable on a category and reports RO; ours honours it and reports NA",
    ),
}



def _from_first_tag(text):
    return text[text.index("<") :]


# Descriptions the reference refuses as they are while our engine loads them: file name ->
# (why, the fix that lets the reference load the same description, or None when nothing can be
# compared). The test checks that the reference still refuses the file as it is.
REFERENCE_REFUSES = {
    "Allied_Vision_1800_U-811m.xml": (
        "a line of text (the device's name) stands before the XML declaration; the reference's "
        "parser stops there, ours skips to the first tag",
        _from_first_tag,
    ),
    "nodes.xml": (
        "elements of a node stand out of the schema's order (Streamable before pIsLocked in Height); "
        "the reference's parser follows that order strictly, ours reads them in any order",
        None,
    ),
    "formula_cycle.xml": (
        "the description's references form cycles on purpose; the reference refuses any cycle at "
        "load, ours loads it and reports the nodes on a cycle as _CycleDetectAccesMode",
        None,
    ),
}


def reference_helper_nodes(path):
    """Nodes the reference makes for itself, which are not in the description: the two formulas
    of a converter (X_ConvertTo, X_ConvertFrom) and each named constant or expression of a
    formula (_X_C)."""
    text = path.read_text(encoding="utf-8")
    root = ElementTree.fromstring(text[text.index("<") :])
    helpers = set()
    for element in root.iter():
        name = element.get("Name")
        kind = element.tag.rsplit("}", 1)[-1]
        if name is None:
            continue
        if kind in ("Converter", "IntConverter"):
            helpers.update((f"{name}_ConvertTo", f"{name}_ConvertFrom"))
        for child in element:
            if child.tag.rsplit("}", 1)[-1] in ("Constant", "Expression") and child.get("Name"):
                helpers.add(f"_{name}_{child.get('Name')}")
    return helpers


# Relative tolerance for floats: the two engines parse and compute in doubles, but not
# necessarily in the same order of operations.
FLOAT_REL_TOL = 1e-12

PROPERTIES = ("interface", "access", "visibility", "value", "min", "max", "inc", "has_inc", "entries", "symbolic")


# The descriptions built into the SDK: the simulated camera's and the transport-layer modules'.
SHIPPED_DESCRIPTIONS = SOURCE_ROOT / "src" / "Ostrel" / "transport"
SIM_DESCRIPTION = SHIPPED_DESCRIPTIONS / "sim" / "SimCamera.xml"


def _built_sim_description():
    """The simulated camera's description as the build writes it: its source leaves the
    PixelFormat entries to be filled in from the pixel-format table."""
    root = tempfile.mkdtemp(prefix="ostrel-sim-description-")
    atexit.register(shutil.rmtree, root, True)
    folder = pathlib.Path(root) / "sim"
    folder.mkdir()
    sys.path.insert(0, str(SOURCE_ROOT / "features"))
    try:
        import sim_description
    finally:
        sys.path.pop(0)
    status = sim_description.main([
        "--formats", str(SIM_DESCRIPTION.parent / "SimPixelFormats.txt"), "--xml", str(SIM_DESCRIPTION),
        "--out-xml", str(folder / "SimCamera.xml"), "--out-header", str(folder / "SimPixelFormatList.h"),
    ])
    assert status == 0
    return folder / "SimCamera.xml"


def description_files():
    shipped = [_built_sim_description() if path == SIM_DESCRIPTION else path for path in sorted(SHIPPED_DESCRIPTIONS.rglob("*.xml"))]
    files = sorted(GENICAM_TEST_DATA.rglob("*.xml")) + shipped
    shared = find_shared_xml_dir()
    if shared is None:
        files.append(pytest.param(None, id="real-devices", marks=pytest.mark.skip(reason=NO_SHARED_XML)))
    else:
        files += sorted(shared.glob("*.xml"))
    return files


# ---------------------------------------------------------------- the two sides, in a child


def _read(fn):
    """Runs one read; an exception becomes {"raises": its class name}."""
    try:
        value = fn()
    except Exception as exc:  # noqa: BLE001 - every failure is a result to compare
        return {"raises": type(exc).__name__}
    return value


def _load_ours(path):
    import PyOstrel as ps

    nodemap = ps.NodeMap()
    nodemap.LoadXMLFromFile(ps.gcstring(str(path)))
    return nodemap, {}


def _ours(nodemap, result, _skip):
    import PyOstrel as ps

    for node in nodemap.GetNodes():
        name = node.GetName()
        print(name, file=sys.stderr, flush=True)
        props = {
            "interface": _read(node.GetPrincipalInterfaceType),
            "access": _read(node.GetAccessMode),
            "visibility": _read(node.GetVisibility),
        }
        kind = props["interface"]
        if kind == ps.intfIInteger:
            p = ps.CIntegerPtr(node)
            props.update(value=_read(p.GetValue), min=_read(p.GetMin), max=_read(p.GetMax), inc=_read(p.GetInc))
        elif kind == ps.intfIFloat:
            p = ps.CFloatPtr(node)
            props.update(value=_read(p.GetValue), min=_read(p.GetMin), max=_read(p.GetMax), has_inc=_read(p.HasInc))
            if props["has_inc"] is True:
                props["inc"] = _read(p.GetInc)
        elif kind == ps.intfIBoolean:
            props["value"] = _read(ps.CBooleanPtr(node).GetValue)
        elif kind == ps.intfIString:
            props["value"] = _read(ps.CStringPtr(node).GetValue)
        elif kind == ps.intfIEnumeration:
            p = ps.CEnumerationPtr(node)
            props["value"] = _read(p.GetIntValue)
            props["entries"] = _read(
                lambda: [[ps.CEnumEntryPtr(e).GetSymbolic(), ps.CEnumEntryPtr(e).GetValue()] for e in p.GetEntries()]
            )
        elif kind == ps.intfIEnumEntry:
            p = ps.CEnumEntryPtr(node)
            props.update(value=_read(p.GetValue), symbolic=_read(p.GetSymbolic))
        result[name] = props
    return result


def _load_reference(path):
    from genicam import genapi

    nodemap = genapi.NodeMap()
    result = {}
    _why, fix = REFERENCE_REFUSES.get(path.name, (None, None))
    if fix is None:
        nodemap.load_xml_from_file(str(path))
        return nodemap, result
    try:
        nodemap.load_xml_from_file(str(path))
        result["__loads_as_it_is__"] = True
    except genapi.GenericException:
        nodemap = genapi.NodeMap()
        nodemap.load_xml_from_string(fix(path.read_text(encoding="utf-8")))
    return nodemap, result


def _reference(nodemap, result, skip):
    from genicam import genapi

    kinds = genapi.EInterfaceType
    for node in nodemap.nodes:
        name = node.node.name
        if name in skip:
            result[name] = {"skipped": True}
            continue
        print(name, file=sys.stderr, flush=True)
        props = {
            "interface": _read(lambda: node.node.principal_interface_type),
            "access": _read(node.node.get_access_mode),
            "visibility": _read(lambda: node.node.visibility),
        }
        kind = props["interface"]
        if kind == kinds.intfIInteger:
            props.update(
                value=_read(lambda: node.value), min=_read(lambda: node.min), max=_read(lambda: node.max), inc=_read(lambda: node.inc)
            )
        elif kind == kinds.intfIFloat:
            props.update(
                value=_read(lambda: node.value), min=_read(lambda: node.min), max=_read(lambda: node.max), has_inc=_read(node.has_inc)
            )
            if props["has_inc"] is True:
                props["inc"] = _read(lambda: node.inc)
        elif kind in (kinds.intfIBoolean, kinds.intfIString):
            props["value"] = _read(lambda: node.value)
        elif kind == kinds.intfIEnumeration:
            props["value"] = _read(node.get_int_value)
            props["entries"] = _read(lambda: [[e.symbolic, e.value] for e in node.entries])
        elif kind == kinds.intfIEnumEntry:
            props.update(value=_read(lambda: node.value), symbolic=_read(lambda: node.symbolic))
        result[name] = props
    return result


def _child_main(side, path, skip_json):
    """Entry point of the child interpreter: prints the node table as JSON on stdout."""
    load, walk = (_load_ours, _ours) if side == "ours" else (_load_reference, _reference)
    try:
        nodemap, table = load(pathlib.Path(path))
    except Exception as exc:  # noqa: BLE001 - a description this side refuses
        table = {"__load_error__": f"{type(exc).__name__}: {exc}"}
    else:
        walk(nodemap, table, set(json.loads(skip_json)))
    json.dump(table, sys.stdout)


def start_side(side, path, skip):
    return subprocess.Popen(
        [sys.executable, __file__, side, str(path), json.dumps(sorted(skip))],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        text=True,
    )


def finish_side(side, proc, timeout=600):
    out, err = proc.communicate(timeout=timeout)
    if proc.returncode != 0:
        progress = [line for line in err.splitlines() if line.strip()]
        last = progress[-1] if progress else "(before the first node)"
        tail = "\n".join(progress[-5:])
        raise AssertionError(f"{side} side ended with status {proc.returncode} after node {last!r}:\n{tail}")
    return json.loads(out)


# ---------------------------------------------------------------- comparison


def same(a, b):
    if isinstance(a, float) or isinstance(b, float):
        if isinstance(a, (int, float)) and isinstance(b, (int, float)) and not isinstance(a, bool) and not isinstance(b, bool):
            a, b = float(a), float(b)
            if math.isnan(a) or math.isnan(b):
                return math.isnan(a) and math.isnan(b)
            return a == b or math.isclose(a, b, rel_tol=FLOAT_REL_TOL, abs_tol=0.0)
        return False
    return a == b and type(a) is type(b)


def shown(v):
    if isinstance(v, dict) and "raises" in v:
        return f"raises {v['raises']}"
    text = repr(v)
    return text if len(text) <= 160 else text[:157] + "..."


def compare(file_name, ours, ref, helpers):
    """Returns the mismatches grouped by property, the excused properties that agree now, and
    counts: nodes compared, properties with a value on both sides, properties raising on both."""
    mismatches = {}
    stale = []
    counts = {"nodes": 0, "values": 0, "both raise": 0}
    for name in sorted(set(ours) - set(ref)):
        mismatches.setdefault("presence", []).append((name, "present", "absent"))
    for name in sorted(set(ref) - set(ours)):
        if name not in helpers:
            mismatches.setdefault("presence", []).append((name, "absent", "present"))
    for name in sorted(set(ours) & set(ref)):
        if ref[name].get("skipped"):
            continue
        counts["nodes"] += 1
        excused, _reason = REFERENCE_DEFECTS.get((file_name, name), ((), ""))
        o, r = ours[name], ref[name]
        for prop in PROPERTIES:
            if prop not in o and prop not in r:
                continue
            a, b = o.get(prop, {"raises": "(not read)"}), r.get(prop, {"raises": "(not read)"})
            a_raises = isinstance(a, dict) and "raises" in a
            b_raises = isinstance(b, dict) and "raises" in b
            if a_raises and a["raises"] != "OstrelException":
                # Ours may fail only with its own exception, whatever the reference does.
                mismatches.setdefault(prop, []).append((name, shown(a), shown(b)))
                continue
            if a_raises and b_raises:
                counts["both raise"] += 1
                continue
            agree = not a_raises and not b_raises and same(a, b)
            counts["values"] += agree
            if prop in excused:
                if agree:
                    stale.append(f"{name}.{prop}")
                continue
            if not agree:
                mismatches.setdefault(prop, []).append((name, shown(a), shown(b)))
    return mismatches, stale, counts


def report(file_name, mismatches):
    lines = [f"{file_name}: our engine and the reference GenApi disagree"]
    for prop in sorted(mismatches):
        rows = mismatches[prop]
        lines.append(f"  {prop} ({len(rows)} nodes):")
        for name, a, b in rows[:60]:
            lines.append(f"    {name}: ours {a}; reference {b}")
        if len(rows) > 60:
            lines.append(f"    ... and {len(rows) - 60} more")
    return "\n".join(lines)


@pytest.mark.parametrize("path", description_files(), ids=lambda p: p.name)
def test_nodes_match_the_reference(path):
    skip_reference = {node for (f, node), (props, _why) in REFERENCE_DEFECTS.items() if f == path.name and props == ("*",)}
    ours_proc = start_side("ours", path, ())
    ref_proc = start_side("reference", path, skip_reference)
    ours = finish_side("our", ours_proc)
    ref = finish_side("reference", ref_proc)
    ours_error, ref_error = ours.get("__load_error__"), ref.get("__load_error__")

    refused = REFERENCE_REFUSES.get(path.name)
    if refused is not None:
        assert not ref.pop("__loads_as_it_is__", False), f"{path.name} is listed as refused by the reference, which loads it now"
        assert ours_error is None, f"{path.name}: ours refuses it: {ours_error}"
        if refused[1] is None:
            assert ref_error is not None, f"{path.name} is listed as refused by the reference, which loads it now"
            pytest.skip(f"the reference refuses {path.name}: {refused[0]}")
    if ours_error is not None or ref_error is not None:
        # What one side refuses, the other must refuse too.
        assert ours_error is not None and ref_error is not None, (
            f"{path.name}: ours {'refuses it (' + ours_error + ')' if ours_error else 'loads it'}; "
            f"the reference {'refuses it (' + ref_error + ')' if ref_error else 'loads it'}"
        )
        return

    mismatches, stale, counts = compare(path.name, ours, ref, reference_helper_nodes(path))
    print(
        f"{path.name}: {counts['nodes']} nodes compared, {counts['values']} properties agree, "
        f"{counts['both raise']} raise on both sides, {sum(len(v) for v in mismatches.values())} mismatches"
    )
    assert not mismatches, report(path.name, mismatches)
    assert not stale, f"{path.name}: listed as reference defects, but the two agree now: {', '.join(stale)}"


if __name__ == "__main__":
    _child_main(*sys.argv[1:4])
