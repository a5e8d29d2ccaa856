"""Update a camera's firmware with the Ostrel updater, showing its progress and messages.

    python examples/update_firmware.py [--serial S] [--file FIRMWARE.osfw] [--version V]

Without --file the example writes a firmware file for the camera's model itself (version V,
default 5.0.0), so that it runs on a simulated camera: OSTREL_SIM_CAMERAS=1 python
examples/update_firmware.py. An Ostrel firmware file is a header (magic "OSTRELFW", format
version 1, target model and firmware version as 32-byte texts, payload size and its CRC-32)
followed by the payload; the camera refuses a file for another model, a truncated or a corrupt one.
"""
import argparse
import ctypes
import os
import struct
import sys
import tempfile
import zlib

import PyOstrel as ps

# The updater's callbacks are native functions: ctypes makes them from Python functions. Keep the
# ctypes objects alive for as long as the updater may call them.
ProgressCallback = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_int32, ctypes.c_int32)
MessageCallback = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_char_p)


def firmware_file(model, version, payload):
    header = b"OSTRELFW" + struct.pack("<I", 1)
    header += model.encode().ljust(32, b"\0") + version.encode().ljust(32, b"\0")
    header += struct.pack("<II", len(payload), zlib.crc32(payload))
    return header + payload


def on_progress(stage, percent, done, total):
    stage = stage.decode()
    detail = f" {done}/{total} bytes" if total else ""
    sys.stdout.write(f"\r  {stage:<10} [{'#' * (percent // 5):<20}] {percent:3d}%{detail}   ")
    sys.stdout.flush()
    return 0  # anything else cancels the update


def on_message(text):
    print(f"\n  {text.decode()}")
    return 0


def model_of(serial):
    system = ps.System.GetInstance()
    cameras = system.GetCameras()
    camera = cameras.GetBySerial(serial) if serial else (cameras[0] if len(cameras) else None)
    cameras.Clear()
    if camera is None or not camera.IsValid():
        return None, None
    with camera:
        return camera.GetUniqueID(), camera.DeviceModelName.GetValue()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--serial", help="the camera (default: the first one)")
    parser.add_argument("--file", help="the firmware file (default: one written for the camera)")
    parser.add_argument("--version", default="5.0.0", help="the version of the firmware written without --file")
    args = parser.parse_args()

    serial, model = model_of(args.serial)
    if serial is None:
        print("No camera found (OSTREL_SIM_CAMERAS=1 gives a simulated one).")
        return 1
    path = args.file
    if path is None:
        path = os.path.join(tempfile.mkdtemp(), "camera.osfw")
        with open(path, "wb") as out:
            out.write(firmware_file(model, args.version, os.urandom(64 * 1024)))
        print(f"Wrote firmware {args.version} for '{model}' to {path}")

    progress, message = ProgressCallback(on_progress), MessageCallback(on_message)
    ps.OstrelUpdate_SetProgCallback(ctypes.cast(progress, ctypes.c_void_p).value)
    ps.OstrelUpdate_SetMsgCallback(ctypes.cast(message, ctypes.c_void_p).value)
    try:
        result = ps.UpdateFirmwareConsole(["update_firmware", "--serial", serial, "--file", path])
    finally:
        # The callbacks go before the ctypes objects they point to.
        ps.OstrelUpdate_SetProgCallback(0)
        ps.OstrelUpdate_SetMsgCallback(0)
    print(f"\nThe updater finished with result {result} ({'done' if result == 0 else 'failed'}).")
    ps.System.GetInstance().ReleaseInstance()
    return 0 if result == 0 else 2


if __name__ == "__main__":
    sys.exit(main())
