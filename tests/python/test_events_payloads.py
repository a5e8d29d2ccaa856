"""The records of device event payloads: plain values with range-checked fields, and the
layout in which a payload's bytes decode to them."""
import struct

import pytest

import _PyOstrel as flat


def test_new_records_read_zero(ps):
    inference = ps.DeviceEventInferenceData()
    assert (inference.result, inference.confidence, inference.frameID) == (0, 0.0, 0)
    assert ps.DeviceEventExposureEndData().frameID == 0


@pytest.mark.parametrize("record", ["DeviceEventInferenceData", "DeviceEventExposureEndData"])
def test_frame_ids_take_the_whole_unsigned_range(ps, record):
    data = getattr(ps, record)()
    data.frameID = 2**64 - 1
    assert data.frameID == 18446744073709551615
    data.frameID = 2**63
    assert data.frameID == 2**63


BAD_FIELDS = [
    ("DeviceEventInferenceData", "result", 2**32, OverflowError, "uint32_t"),
    ("DeviceEventInferenceData", "result", -1, OverflowError, "uint32_t"),
    ("DeviceEventInferenceData", "result", 1.5, TypeError, "uint32_t"),
    ("DeviceEventInferenceData", "confidence", "high", TypeError, "float"),
    ("DeviceEventInferenceData", "confidence", 1e300, OverflowError, "float"),
    ("DeviceEventInferenceData", "frameID", -1, OverflowError, "uint64_t"),
    ("DeviceEventInferenceData", "frameID", 2**64, OverflowError, "uint64_t"),
    ("DeviceEventExposureEndData", "frameID", -1, OverflowError, "uint64_t"),
    ("DeviceEventExposureEndData", "frameID", None, TypeError, "uint64_t"),
]


@pytest.mark.parametrize("record, field, value, error, ctype", BAD_FIELDS)
def test_fields_refuse_values_outside_their_type(ps, record, field, value, error, ctype):
    data = getattr(ps, record)()
    with pytest.raises(error) as info:
        setattr(data, field, value)
    assert str(info.value) == f"in method '{record}_{field}_set', argument 2 of type '{ctype}'"
    assert getattr(data, field) == 0


def test_a_wrong_self_names_the_record(ps):
    with pytest.raises(TypeError) as info:
        flat.DeviceEventExposureEndData_frameID_set(ps.DeviceEventInferenceData(), 1)
    assert str(info.value) == "in method 'DeviceEventExposureEndData_frameID_set', argument 1 of type 'Ostrel::DeviceEventExposureEndData *'"


def test_a_payload_decodes_to_the_record_set_to_its_values(ps):
    # 0.1 is not a 32-bit float: the record keeps what a payload's four bytes can hold.
    record = ps.DeviceEventInferenceData()
    record.result, record.confidence, record.frameID = 7, 0.1, 2**63 + 5
    payload = struct.pack("<IfQ", 7, 0.1, 2**63 + 5)
    assert struct.unpack("<IfQ", payload) == (record.result, record.confidence, record.frameID)
    assert record.confidence != 0.1
