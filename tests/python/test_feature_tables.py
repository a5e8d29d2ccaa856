"""The feature and enumeration tables of features/ and the headers generated from them.

These run without the binding: they load features/tables.py straight from the source tree.
"""

import collections
import os
import shutil
import subprocess
import sys

import pytest

from conftest import FEATURES_DIR, SHARED_CONSTANT_VALUES, import_feature_tables

GENERATE = FEATURES_DIR / "generate.py"
# The files the generator says it writes; the build takes the same list.
GENERATED = set(
    subprocess.run([sys.executable, str(GENERATE), "--list"], capture_output=True, text=True, check=True).stdout.split()
)
# The enumeration headers stand alone; the feature classes need the SDK's headers and are
# compiled and tested by the C++ build.
HEADERS = sorted(name for name in GENERATED if name.endswith("Defs.h"))


tables = import_feature_tables()


@pytest.fixture(scope="module")
def loaded():
    return tables.load()


@pytest.fixture(scope="module")
def constants(loaded):
    """Every constant of every table as (name, value), in table order."""
    pairs = []
    for enum in loaded.enumerations:
        pairs += list(enum.entries) + [enum.sentinel]
    for group in loaded.sdk_groups + (loaded.inference_box_types,):
        pairs += list(group.constants)
    return pairs


def run_generate(out_dir, tables_dir=None):
    command = [sys.executable, str(GENERATE), "--out-dir", str(out_dir)]
    if tables_dir is not None:
        command += ["--tables-dir", str(tables_dir)]
    return subprocess.run(command, capture_output=True, text=True)


@pytest.fixture(scope="module")
def generated(tmp_path_factory):
    out = tmp_path_factory.mktemp("generated")
    result = run_generate(out)
    assert result.returncode == 0, result.stderr
    assert result.stdout == "" and result.stderr == ""
    return out


# --- what the tables hold -------------------------------------------------------------------


def test_camera_features_by_kind(loaded):
    kinds = collections.Counter(feature.kind for feature in loaded.camera_features)
    assert kinds == {
        "integer": 375,
        "float": 68,
        "boolean": 60,
        "command": 44,
        "string": 17,
        "register": 3,
        "enumeration": 198,
    }
    assert len({feature.name for feature in loaded.camera_features}) == 765


def test_transport_layer_features_by_class_and_kind(loaded):
    counts = {
        owner: dict(collections.Counter(feature.kind for feature in features))
        for owner, features in loaded.transport_features.items()
    }
    assert counts == {
        "TransportLayerSystem": {
            "integer": 12,
            "boolean": 4,
            "command": 1,
            "string": 9,
            "enumeration": 1,
        },
        "TransportLayerInterface": {
            "integer": 27,
            "boolean": 3,
            "command": 6,
            "string": 13,
            "enumeration": 5,
        },
        "TransportLayerDevice": {
            "integer": 16,
            "boolean": 5,
            "command": 4,
            "string": 14,
            "enumeration": 7,
        },
        "TransportLayerStream": {"integer": 36, "boolean": 3, "string": 1, "enumeration": 4},
    }


@pytest.mark.parametrize(
    "owner, name, kind, enum_type",
    [
        ("Camera", "ExposureTime", "float", None),
        ("Camera", "AcquisitionStart", "command", None),
        ("Camera", "LUTValueAll", "register", None),
        ("Camera", "aPAUSEMACCtrlFramesReceived", "integer", None),
        ("Camera", "PixelFormat", "enumeration", "PixelFormatEnums"),
        ("Camera", "DeviceType", "enumeration", "DeviceTypeEnums"),
        ("TransportLayerDevice", "DeviceType", "enumeration", "DeviceTypeEnum"),
        ("TransportLayerDevice", "DeviceSerialNumber", "string", None),
        ("TransportLayerInterface", "DeviceAccessStatus", "enumeration", "DeviceAccessStatusEnum"),
        (
            "TransportLayerStream",
            "StreamBufferHandlingMode",
            "enumeration",
            "StreamBufferHandlingModeEnum",
        ),
    ],
)
def test_feature_kind_and_enumeration(loaded, owner, name, kind, enum_type):
    features = loaded.camera_features if owner == "Camera" else loaded.transport_features[owner]
    assert tables.Feature(name, kind, enum_type) in features


def test_enumeration_and_constant_counts(loaded):
    scopes = collections.Counter(enum.scope for enum in loaded.enumerations)
    assert scopes == {"transport": 16, "camera": 198}
    assert sum(len(enum.entries) + 1 for enum in loaded.enumerations) == 1860


def test_constant_names_are_distinct(constants):
    names = collections.Counter(name for name, _ in constants)
    assert [name for name, count in names.items() if count > 1] == []


def test_sentinel_forms(loaded):
    for enum in loaded.enumerations:
        expected = ("NUM_" if enum.scope == "camera" else "NUM") + enum.feature.upper()
        assert enum.sentinel.name == expected
    assert not any(
        enum.sentinel.name.startswith("NUM_")
        for enum in loaded.enumerations
        if enum.scope == "transport"
    )


VALUE_CASES = SHARED_CONSTANT_VALUES + [
    ("ExposureMode_TriggerWidth", 1),
    ("PixelFormat_Mono8", 0),
    ("NUMSTREAMTYPE", 6),
    # Two tap geometries are single entries whose names run two geometries together;
    # every later value depends on that.
    ("DeviceTapGeometry_Geometry_2X_1Y2Geometry_2XE_1Y", 4),
    ("DeviceTapGeometry_Geometry_2X2E_1YGeometry_2X2M_1Y", 22),
    ("DeviceTapGeometry_Geometry_10X", 44),
    ("NUM_DEVICETAPGEOMETRY", 45),
    ("NUM_CHUNKSCAN3DCOORDINATEREFERENCESELECTOR", 6),
    ("NUMVELQUINGIGEVISIONFILTERDRIVERSTATUS", 3),
    ("OSTREL_ERR_SUCCESS", 0),
    ("OSTREL_ERR_STEREO_SPECKLE_FILTER", -3105),
    ("OSTREL_IMAGE_FILE_FORMAT_FROM_FILE_EXT", -1),
    ("OSTREL_ACTION_COMMAND_STATUS_NO_REF_TIME", 32787),
    ("OSTREL_TLPAYLOAD_TYPE_JPEG_LOSSLESS_COMPRESSED", 1003),
    ("OSTREL_LOG_LEVEL_NOTSET", 800),
    ("OSTREL_TIFF_COMPRESS_METHOD_NONE", 1),
    ("OSTREL_CCM_COLOR_TEMP_GENERAL", 13),
    ("OSTREL_CCM_SENSOR_IMX226", 0),
    ("OSTREL_CCM_SENSOR_IMX430", 26),
]


@pytest.mark.parametrize("name, value", VALUE_CASES)
def test_constant_value(constants, name, value):
    assert (name, value) in constants


def test_orders(loaded):
    # Registration order: transport-layer enumerations first, each group in table order.
    order = [enum.type_name for enum in loaded.enumerations]
    assert order[:2] == ["StreamTypeEnum", "StreamModeEnum"]
    assert order[15:17] == ["TLTypeEnum", "ExposureModeEnums"]
    assert order[-1] == "CxpPoCxpStatusEnums"
    # The typed classes list the transport layer in another order, the camera in the same.
    assert loaded.class_order[:3] == ("TLTypeEnum", "InterfaceTypeEnum", "POEStatusEnum")
    assert loaded.class_order[15] == "DeviceCurrentSpeedEnum"
    assert list(loaded.class_order[16:]) == order[16:]

    assert [group.type_name for group in loaded.sdk_groups] == [
        "Error", "EventType", "TLPixelFormatNamespace", "ColorProcessingAlgorithm",
        "ImageFileFormat", "ImageStatus", "StatisticsChannel", "OstrelLogLevel",
        "ImagePayloadType", "TLPayloadType", "ActionCommandStatus", "TIFFCompressionMethod",
        "PixelFormatIntType", "BufferOwnership", "ImageScalingAlgorithm", "SourceDataRange",
        "HeatmapColor", "PolarizationQuadrant", "CCMColorTemperature", "CCMType", "CCMSensor",
        "CCMColorSpace", "CCMApplication",
    ]  # fmt: skip
    errors = [c.value for c in loaded.sdk_groups[0].constants]
    bands = [
        range(-1001, -1025, -1),
        range(-2001, -2011, -1),
        range(-3001, -3012, -1),
        range(-3100, -3106, -1),
    ]
    assert errors == [0] + [code for band in bands for code in band] + [-10000]
    assert all(group.description for group in loaded.sdk_groups)


# --- faults in a table are reported where they are -----------------------------------------

CAMERA_HEAD = "count integer 1\ncount float 1\n"
ENUM_OK = "enum camera AEnums 2\n    X\n    Y\n"


@pytest.mark.parametrize(
    "reader, text, line, message",
    [
        ("camera", CAMERA_HEAD + "Gain flaot\n", 3, "unknown kind 'flaot'"),
        (
            "camera",
            CAMERA_HEAD + "Gain float\nWidth integer\nGain float\n",
            5,
            "already listed on line 3",
        ),
        (
            "camera",
            CAMERA_HEAD + "Gain float\n",
            1,
            "count line says 1 for integer, but the table lists 0",
        ),
        (
            "camera",
            CAMERA_HEAD + "Gain float\nCCM register\nWidth integer\n",
            None,
            "no 'count register 1' line",
        ),
        ("camera", CAMERA_HEAD + "Gain float  extra\n", 3, "expected '<Feature> <kind>'"),
        ("camera", CAMERA_HEAD + "Gain-Auto float\n", 3, "not a valid C++ identifier"),
        (
            "transport",
            "count TransportLayerStream 1\nTransportLayerStream StreamID\n",
            2,
            "expected '<Class> <Feature> <kind>'",
        ),
        (
            "transport",
            "count TransportLayerStream 1\nTransportLayerStraem StreamID string\n",
            2,
            "unknown class 'TransportLayerStraem'",
        ),
        (
            "enums",
            "enum camera AEnums 3\n    X\n    Y\nclasses 1\n    AEnums\n",
            1,
            "AEnums says 3 entries but lists 2",
        ),
        (
            "enums",
            ENUM_OK + "enum camera BEnums 1\n    =A_X\nclasses 2\n    AEnums\n    BEnums\n",
            5,
            "constant A_X is already defined on line 2",
        ),
        (
            "enums",
            "enum transport AEnums 1\n    X\nclasses 1\n    AEnums\n",
            1,
            "type must be <Feature>Enum",
        ),
        ("enums", "enum device AEnum 1\n    X\n", 1, "unknown scope 'device'"),
        (
            "enums",
            ENUM_OK + "enum camera BEnums 1\n    X\nclasses 1\n    AEnums\n",
            6,
            "'classes' does not list: BEnums",
        ),
        (
            "enums",
            ENUM_OK + "classes 2\n    AEnums\n    AEnums\n",
            6,
            "AEnums already listed on line 5",
        ),
        ("enums", ENUM_OK, None, "no 'classes' block"),
        ("enums", "    X\n", 1, "outside an 'enum' or 'classes' block"),
        ("groups", "group E Things.\n    E_A 2147483648\n", 2, "does not fit a signed 32-bit int"),
        ("groups", "group E Things.\n    E_A 010\n", 2, "is not an integer"),
        (
            "groups",
            "group E Things.\n    E_A 1\ngroup F Others.\n    E_A 2\n",
            4,
            "E_A is already defined on line 2",
        ),
        ("groups", "group E\n    E_A 1\n", 1, "expected 'group <Type> <description>'"),
    ],
)
def test_table_fault_names_file_and_line(tmp_path, reader, text, line, message):
    read = {
        "camera": tables.read_camera_features,
        "transport": tables.read_transport_features,
        "enums": tables.read_enumerations,
        "groups": tables.read_constant_groups,
    }[reader]
    path = tmp_path / "table.txt"
    path.write_text(text)
    with pytest.raises(tables.TableError) as caught:
        read(str(path))
    where = str(path) if line is None else "%s:%d" % (path, line)
    assert str(caught.value).startswith(where + ": ")
    assert message in str(caught.value)
    assert caught.value.line == line


@pytest.fixture
def table_copy(tmp_path):
    """A writable copy of the real tables."""
    folder = tmp_path / "tables"
    folder.mkdir()
    for table in FEATURES_DIR.glob("*.txt"):
        shutil.copy(table, folder / table.name)
    return folder


def rename_camera_feature(folder, old, new):
    path = folder / "camera_features.txt"
    lines = path.read_text().splitlines(keepends=True)
    index = next(i for i, text in enumerate(lines) if text.split()[:1] == [old])
    lines[index] = lines[index].replace(old, new, 1)
    path.write_text("".join(lines))
    return index + 1


def test_enumeration_feature_without_its_enumeration(table_copy):
    line = rename_camera_feature(table_copy, "ExposureMode", "ExposureModus")
    with pytest.raises(tables.TableError) as caught:
        tables.load(str(table_copy))
    assert str(caught.value).startswith("%s:%d: " % (table_copy / "camera_features.txt", line))
    assert "ExposureModusEnums" in str(caught.value)


def test_constant_defined_by_two_tables(table_copy):
    path = table_copy / "inference_box_types.txt"
    path.write_text(path.read_text().replace("INFERENCE_BOX_TYPE_CIRCLE", "OSTREL_ERR_ABORT"))
    with pytest.raises(tables.TableError, match="OSTREL_ERR_ABORT .*also defined by Error"):
        tables.load(str(table_copy))


# --- generated files ------------------------------------------------------------------------


def test_generate_writes_exactly_the_listed_files(generated):
    written = {
        os.path.relpath(os.path.join(folder, name), generated).replace(os.sep, "/")
        for folder, _, names in os.walk(generated)
        for name in names
    }
    assert written == GENERATED


def test_enumeration_types_follow_the_class_order(generated, loaded):
    lines = [
        line
        for line in (generated / "swig/EnumerationTypes.i").read_text().splitlines()
        if line.startswith("%")
    ]
    assert lines == [
        "%%template(IEnumerationT_%s) Ostrel::GenApi::IEnumerationT< %s >;" % (name, name)
        for name in loaded.class_order
    ]
    assert (
        "%template(IEnumerationT_AcquisitionModeEnums) Ostrel::GenApi::IEnumerationT< AcquisitionModeEnums >;"
        in lines
    )


needs_gxx = pytest.mark.skipif(shutil.which("g++") is None, reason="g++ is not installed")


def compile_source(source, include_dir):
    return subprocess.run(
        [
            "g++",
            "-std=c++17",
            "-fsyntax-only",
            "-Wall",
            "-Wextra",
            "-pedantic",
            "-I",
            str(include_dir),
            "-x",
            "c++",
            "-",
        ],
        input=source,
        capture_output=True,
        text=True,
    )


@needs_gxx
@pytest.mark.parametrize("header", HEADERS)
def test_header_compiles_on_its_own(generated, header):
    result = compile_source('#include "%s"\n' % os.path.basename(header), generated / "include")
    assert result.returncode == 0, result.stderr


@needs_gxx
def test_headers_compile_together_with_the_listed_values(generated):
    # All four headers share namespace Ostrel; each is included twice to exercise its guard.
    includes = "".join('#include "%s"\n' % os.path.basename(h) for h in HEADERS * 2)
    checks = "".join(
        'static_assert(Ostrel::%s == %d, "%s");\n' % (name, value, name)
        for name, value in VALUE_CASES
    )
    result = compile_source(includes + checks, generated / "include")
    assert result.returncode == 0, result.stderr


def test_second_run_leaves_unchanged_files_alone(tmp_path):
    out = tmp_path / "out"
    assert run_generate(out).returncode == 0
    paths = [out / name for name in sorted(GENERATED)]
    past = 1_000_000_000 * 10**9  # far in the past, so any rewrite shows
    for path in paths:
        os.utime(path, ns=(past, past))
    damaged = out / "include/CameraDefs.h"
    good = damaged.read_bytes()
    damaged.write_bytes(good + b"// stray edit\n")
    os.utime(damaged, ns=(past, past))

    result = run_generate(out)
    assert result.returncode == 0 and result.stdout == "" and result.stderr == ""
    assert damaged.read_bytes() == good
    assert {p.name: p.stat().st_mtime_ns for p in paths if p != damaged} == {
        p.name: past for p in paths if p != damaged
    }
    assert damaged.stat().st_mtime_ns != past


def test_generate_reports_a_table_fault(table_copy, tmp_path):
    line = rename_camera_feature(table_copy, "ExposureMode", "ExposureModus")
    result = run_generate(tmp_path / "out", table_copy)
    assert result.returncode == 1
    assert "camera_features.txt:%d:" % line in result.stderr
    assert not (tmp_path / "out").exists()
