"""Node access and description loading of PyOstrel, against the EMVA reference GenApi (`genicam`).

Both load the same small description whose nodes keep their values in memory (<Value>), so
that both can read and write them without a device: an Integer, a Float, an Enumeration and a
SwissKnife over them (evaluated with the cache ignored, so that each call computes). Both sides
are measured in this same run, their timed runs alternating after a warm-up; each figure is the
median of the runs, and each ratio (ours / reference) the median of the paired runs' ratios:
above 1 is faster for calls per second, below 1 is faster for the load time, which is measured
on the largest description in the shared folder of real devices' descriptions.
"""
import functools
import operator
import os
import pathlib
import statistics
import sys
import tempfile
import time

# The reference can keep preprocessed descriptions in a cache folder named by this variable;
# a cached load would not measure loading.
for _name in [n for n in os.environ if n.startswith("GENICAM_CACHE")]:
    del os.environ[_name]

import PyOstrel as ps

try:
    from genicam import genapi
except ImportError:
    genapi = None

RUNS = 7
TARGET_RUN_SECONDS = 0.15
LOAD_RUNS = 5

DESCRIPTION = """<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="Bench" VendorName="Ostrel" ToolTip="Node access benchmark" StandardNameSpace="None"
  SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0"
  SubMinorVersion="0" ProductGuid="8f2f6b1e-0b7c-4f43-9d7e-0a1b2c3d4e51" VersionGuid="8f2f6b1e-0b7c-4f43-9d7e-0a1b2c3d4e52"
  xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root" NameSpace="Standard">
    <pFeature>Width</pFeature>
    <pFeature>ExposureTime</pFeature>
    <pFeature>TriggerMode</pFeature>
    <pFeature>FrameBytes</pFeature>
  </Category>
  <Integer Name="Width" NameSpace="Standard">
    <Value>640</Value>
    <Min>16</Min>
    <Max>4096</Max>
    <Inc>2</Inc>
  </Integer>
  <Float Name="ExposureTime" NameSpace="Standard">
    <Value>1000.0</Value>
    <Min>10.0</Min>
    <Max>1000000.0</Max>
  </Float>
  <Enumeration Name="TriggerMode" NameSpace="Standard">
    <EnumEntry Name="Off"><Value>0</Value></EnumEntry>
    <EnumEntry Name="On"><Value>1</Value></EnumEntry>
    <Value>0</Value>
  </Enumeration>
  <SwissKnife Name="FrameBytes">
    <pVariable Name="W">Width</pVariable>
    <pVariable Name="E">ExposureTime</pVariable>
    <pVariable Name="T">TriggerMode</pVariable>
    <Formula>W * 480 * (E &gt; 500 ? 2 : 1) + T</Formula>
  </SwissKnife>
</RegisterDescription>
"""


def shared_xml_dir():
    here = pathlib.Path(__file__).resolve().parents[1]
    configured = os.environ.get("OSTREL_SHARED_XML_DIR")
    folder = pathlib.Path(configured) if configured else here.parent / "shared" / "genicam-xml"
    return folder if folder.is_dir() else None


def calibrated(fn):
    """Warms fn up and returns a call count that takes about TARGET_RUN_SECONDS."""
    count = 100
    while True:
        start = time.perf_counter()
        for _ in range(count):
            fn()
        elapsed = time.perf_counter() - start
        if elapsed >= TARGET_RUN_SECONDS / 4:
            return max(count, int(count * TARGET_RUN_SECONDS / elapsed))
        count *= 4


def timed(fn, count):
    start = time.perf_counter()
    for _ in range(count):
        fn()
    return time.perf_counter() - start


def compare_rates(ours, reference):
    """Median calls per second of each side and the median ratio of paired runs. The two sides'
    runs alternate, so that a change in the machine's load hits both alike."""
    our_count = calibrated(ours)
    ref_count = calibrated(reference) if reference else 0
    our_rates, ref_rates, ratios = [], [], []
    for _ in range(RUNS):
        our_rates.append(our_count / timed(ours, our_count))
        if reference:
            ref_rates.append(ref_count / timed(reference, ref_count))
            ratios.append(our_rates[-1] / ref_rates[-1])
    if not reference:
        return statistics.median(our_rates), None, None
    return statistics.median(our_rates), statistics.median(ref_rates), statistics.median(ratios)


def compare_seconds(ours, reference):
    """Median seconds of each side and the median ratio of paired runs, after a warm-up."""
    ours()
    if reference:
        reference()
    our_times, ref_times, ratios = [], [], []
    for _ in range(LOAD_RUNS):
        our_times.append(timed(ours, 1))
        if reference:
            ref_times.append(timed(reference, 1))
            ratios.append(our_times[-1] / ref_times[-1])
    if not reference:
        return statistics.median(our_times), None, None
    return statistics.median(our_times), statistics.median(ref_times), statistics.median(ratios)


def alternating(setter, a, b):
    """A write that changes the value every call, so that no side can skip an unchanged write."""
    values = [a, b]
    state = [0]

    def write():
        state[0] ^= 1
        setter(values[state[0]])

    return write


def our_operations(nodemap):
    width = ps.CIntegerPtr(nodemap.GetNode("Width"))
    exposure = ps.CFloatPtr(nodemap.GetNode("ExposureTime"))
    trigger = ps.CEnumerationPtr(nodemap.GetNode("TriggerMode"))
    frame = ps.CFloatPtr(nodemap.GetNode("FrameBytes"))
    return {
        "Integer read": width.GetValue,
        "Integer write": alternating(width.SetValue, 640, 1280),
        "Float read": exposure.GetValue,
        "Float write": alternating(exposure.SetValue, 1000.0, 2000.0),
        "Enumeration read": trigger.ToString,
        "Enumeration write": alternating(trigger.FromString, "On", "Off"),
        "SwissKnife evaluation": lambda: frame.GetValue(False, True),
    }


def reference_operations(nodemap):
    # The reference's Python layer reads and writes through the value property (its
    # get_value() insists on an argument); attrgetter and partial keep that as direct as ours.
    width = nodemap.get_node("Width")
    exposure = nodemap.get_node("ExposureTime")
    trigger = nodemap.get_node("TriggerMode")
    frame = nodemap.get_node("FrameBytes")
    read = operator.attrgetter("value")
    return {
        "Integer read": functools.partial(read, width),
        "Integer write": alternating(functools.partial(setattr, width, "value"), 640, 1280),
        "Float read": functools.partial(read, exposure),
        "Float write": alternating(functools.partial(setattr, exposure, "value"), 1000.0, 2000.0),
        "Enumeration read": functools.partial(read, trigger),
        "Enumeration write": alternating(functools.partial(setattr, trigger, "value"), "On", "Off"),
        "SwissKnife evaluation": lambda: frame.get_value(False, True),
    }


def check_same_results(ours, reference):
    """Both sides must compute the same thing, or the comparison means nothing."""
    for name in ("Integer read", "Float read", "Enumeration read", "SwissKnife evaluation"):
        a, b = ours[name](), reference[name]()
        if a != b:
            sys.exit(f"genapi bench: {name} gives {a!r} here and {b!r} in the reference; not comparable")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        path = pathlib.Path(tmp) / "bench.xml"
        path.write_text(DESCRIPTION, encoding="utf-8")
        our_map = ps.NodeMap()
        our_map.LoadXMLFromFile(ps.gcstring(str(path)))
        ours = our_operations(our_map)
        reference = None
        if genapi is not None:
            ref_map = genapi.NodeMap()
            ref_map.load_xml_from_file(str(path))
            reference = reference_operations(ref_map)
            check_same_results(ours, reference)
        else:
            print("genapi bench: the reference GenApi (PyPI package genicam) cannot be imported; our figures only")

        if reference is None:
            print(f"{'operation':24} {'PyOstrel':>14}")
        else:
            print(f"{'operation':24} {'PyOstrel':>14} {'reference':>14} {'ratio':>8}")
        for name, fn in ours.items():
            our_rate, ref_rate, ratio = compare_rates(fn, reference[name] if reference else None)
            if ratio is None:
                print(f"{name:24} {our_rate:>12,.0f}/s")
            else:
                print(f"{name:24} {our_rate:>12,.0f}/s {ref_rate:>12,.0f}/s {ratio:>7.2f}x")

    folder = shared_xml_dir()
    if folder is None:
        print("load time: the shared folder of real devices' descriptions was not found; set OSTREL_SHARED_XML_DIR")
        return
    largest = max(folder.glob("*.xml"), key=lambda p: p.stat().st_size)

    def load_ours():
        ps.NodeMap().LoadXMLFromFile(ps.gcstring(str(largest)))

    def load_reference():
        genapi.NodeMap().load_xml_from_file(str(largest))

    our_s, ref_s, ratio = compare_seconds(load_ours, load_reference if genapi else None)
    label = f"load {largest.name} ({largest.stat().st_size / 1024:,.0f} KiB)"
    if ratio is None:
        print(f"{label}: {our_s * 1000:.1f} ms")
    else:
        print(f"{label}: {our_s * 1000:.1f} ms, reference {ref_s * 1000:.1f} ms, ratio {ratio:.2f}x (lower is faster)")


if __name__ == "__main__":
    main()
