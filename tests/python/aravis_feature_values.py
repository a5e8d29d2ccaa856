"""Prints, as JSON, the value of every feature that Aravis's own GenICam engine can read on the
GigE Vision camera at the address given: the peer our engine is compared with. Run with the
system's Python, which has Aravis's GObject bindings (python3-gi, gir1.2-aravis-0.8):

    /usr/bin/python3 aravis_feature_values.py 127.0.0.1

The camera is opened by its address from the loopback interface: nothing is discovered, nothing
is broadcast."""
import json
import sys
import xml.etree.ElementTree as ET

import gi

gi.require_version("Aravis", "0.8")
from gi.repository import Aravis, Gio  # noqa: E402

READERS = {
    "Integer": "get_integer_feature_value",
    "IntReg": "get_integer_feature_value",
    "MaskedIntReg": "get_integer_feature_value",
    "IntSwissKnife": "get_integer_feature_value",
    "IntConverter": "get_integer_feature_value",
    "Float": "get_float_feature_value",
    "FloatReg": "get_float_feature_value",
    "SwissKnife": "get_float_feature_value",
    "Converter": "get_float_feature_value",
    "Boolean": "get_boolean_feature_value",
    "StringReg": "get_string_feature_value",
    "String": "get_string_feature_value",
    "Enumeration": "get_string_feature_value",
}


def main(address):
    inet = Gio.InetAddress.new_from_string(address)
    device = Aravis.GvDevice.new(inet, inet)
    xml = device.get_genicam_xml()[0]  # (text, size)
    root = ET.fromstring(xml)
    values = {}
    for element in root.iter():
        kind = element.tag.split("}")[-1]
        name = element.get("Name")
        if kind not in READERS or name is None:
            continue
        try:
            values[name] = getattr(device, READERS[kind])(name)
        except Exception:  # not readable for Aravis: left out of the comparison
            continue
    json.dump(values, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
