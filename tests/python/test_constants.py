"""Module constants: SDK groups, feature enumerations, GenApi enumerations, header constants."""
import pytest

from conftest import SHARED_CONSTANT_VALUES


def test_every_sdk_group_constant(ps, tables):
    groups = list(tables.sdk_groups) + [tables.inference_box_types]
    for group in groups:
        for name, value in group.constants:
            assert getattr(ps, name) == value, name
            assert type(getattr(ps, name)) is int


def test_every_feature_enumeration_constant(ps, tables):
    seen = 0
    for enum in tables.enumerations:
        for name, value in list(enum.entries) + [enum.sentinel]:
            assert getattr(ps, name) == value, name
            seen += 1
    assert seen == 1860


@pytest.mark.parametrize(
    "name, value",
    SHARED_CONSTANT_VALUES
    + [
        ("KORDO_OSTREL_VERSION_MAJOR", 4),
        ("KORDO_OSTREL_VERSION_MINOR", 2),
        ("KORDO_OSTREL_VERSION_TYPE", 0),
        ("KORDO_OSTREL_VERSION_BUILD", 88),
    ],
)
def test_listed_values(ps, name, value):
    assert getattr(ps, name) == value


GENAPI_ENUMERATIONS = {
    "ESign": [("Signed", 0), ("Unsigned", 1), ("_UndefinedSign", 2)],
    "EAccessMode": [("NI", 0), ("NA", 1), ("WO", 2), ("RO", 3), ("RW", 4), ("_UndefinedAccesMode", 5), ("_CycleDetectAccesMode", 6)],
    "EVisibility": [("Beginner", 0), ("Expert", 1), ("Guru", 2), ("Invisible", 3), ("_UndefinedVisibility", 99)],
    "ECachingMode": [("NoCache", 0), ("WriteThrough", 1), ("WriteAround", 2), ("_UndefinedCachingMode", 3)],
    "ERepresentation": [("Linear", 0), ("Logarithmic", 1), ("Boolean", 2), ("PureNumber", 3), ("HexNumber", 4), ("IPV4Address", 5), ("MACAddress", 6), ("_UndefinedRepresentation", 7)],
    "EEndianess": [("BigEndian", 0), ("LittleEndian", 1), ("_UndefinedEndian", 2)],
    "ENameSpace": [("Custom", 0), ("Standard", 1), ("_UndefinedNameSpace", 2)],
    "EStandardNameSpace": [("_None", 0), ("GEV", 1), ("IIDC", 2), ("CL", 3), ("USB", 4), ("_UndefinedStandardNameSpace", 5)],
    "EYesNo": [("Yes", 1), ("No", 0), ("_UndefinedYesNo", 2)],
    "ESlope": [("Increasing", 0), ("Decreasing", 1), ("Varying", 2), ("Automatic", 3), ("_UndefinedESlope", 4)],
    "EXMLValidation": [("xvLoad", 1), ("xvCycles", 2), ("xvSFNC", 4), ("xvDefault", 0), ("xvAll", -1), ("_UndefinedEXMLValidation", 134217728)],
    "EDisplayNotation": [("fnAutomatic", 0), ("fnFixed", 1), ("fnScientific", 2), ("_UndefinedEDisplayNotation", 3)],
    "EInterfaceType": [(n, i) for i, n in enumerate("intfIValue intfIBase intfIInteger intfIBoolean intfICommand intfIFloat intfIString intfIRegister intfICategory intfIEnumeration intfIEnumEntry intfIPort".split())],
    "ELinkType": [(n, i) for i, n in enumerate("ctParentNodes ctReadingChildren ctWritingChildren ctInvalidatingChildren ctDependingNodes ctTerminalNodes".split())],
    "EIncMode": [("noIncrement", 0), ("fixedIncrement", 1), ("listIncrement", 2)],
    "EInputDirection": [("idFrom", 0), ("idTo", 1), ("idNone", 2)],
    "EGenApiSchemaVersion": [("v1_0", 1), ("v1_1", 2), ("_Undefined", -1)],
}


@pytest.mark.parametrize("enum", sorted(GENAPI_ENUMERATIONS))
def test_genapi_enumerations(ps, enum):
    for name, value in GENAPI_ENUMERATIONS[enum]:
        assert getattr(ps, name) == value, name


def test_callback_types_are_not_constants(ps):
    assert not hasattr(ps, "cbPostInsideLock")
    assert not hasattr(ps, "cbPostOutsideLock")


@pytest.mark.parametrize(
    "name, value",
    [
        ("USE_TEMP_CACHE_FILE", 1),
        ("PLATFORM_NAME", "Linux32_i86"),
        ("__LINE_STR__", "242"),
        ("__LOCATION__", "../../include/OstrelGenApi/GCUtilities(243)"),
        ("__WARN__", "../../include/OstrelGenApi/GCUtilities(247) : WARNING : "),
        ("__ERR__", "../../include/OstrelGenApi/GCUtilities(248) : ERROR : "),
        ("__TODO__", "../../include/OstrelGenApi/GCUtilities(249) : TBD : "),
    ],
)
def test_header_constants(ps, name, value):
    import _PyOstrel

    assert getattr(_PyOstrel, name) == value


def test_constants_are_registered_group_by_group_in_order():
    import _PyOstrel

    names = list(vars(_PyOstrel))
    order = ["OSTREL_ERR_SUCCESS", "OSTREL_CCM_APPLICATION_MICROSCOPY", "OstrelException",
             "ExposureMode_Timed", "NUM_CXPPOCXPSTATUS", "Signed", "v1_1", "USE_TEMP_CACHE_FILE",
             "StreamType_GigEVision", "NUMTLTYPE", "INFERENCE_BOX_TYPE_RECTANGLE",
             "KORDO_OSTREL_VERSION_MAJOR"]
    positions = [names.index(n) for n in order]
    assert positions == sorted(positions)
