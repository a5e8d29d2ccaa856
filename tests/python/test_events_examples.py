"""The event examples run on simulated cameras and show what they promise."""
import os
import pathlib
import re
import subprocess
import sys

import pytest

EXAMPLES = pathlib.Path(__file__).resolve().parents[2] / "examples"


def run_example(name, *args):
    env = dict(os.environ, OSTREL_SIM_CAMERAS="1")
    return subprocess.run([sys.executable, str(EXAMPLES / name), *args], capture_output=True, text=True, env=env, timeout=120)


@pytest.mark.parametrize(
    "name, args, expected",
    [
        ("image_events.py", ("--frames", "30"), [r"^30 frames received by the handler, in order, none missing$"]),
        (
            "device_events.py",
            ("--frames", "2"),
            [
                r"^EventAcquisitionStart +id 0x9000 at \d+ ns$",
                r"^EventExposureEnd +id 0x9004 at \d+ ns: frame 1$",
                r"^EventInference +id 0x9007 at \d+ ns: frame 1 is class 1 \(confidence 0\.875\)$",
                r"^EventAcquisitionEnd +id 0x9001",
                r"^EventTest +id 0x9006",
            ],
        ),
        ("hot_plug.py", (), [r"^arrived: camera 1002 \(Ostrel Simulated Camera\)$", r"^removed: camera 1001, usable: False$", r"^cameras now: 1$"]),
        (
            "logging_events.py",
            ("--level", "DEBUG"),
            [r"INFO +Ostrel\.Camera +\[.*\] Camera 1001 .* initialized", r"INFO +Ostrel\.Camera .* began acquisition", r"Camera 1001 ended acquisition: \d+ frames made, 3 delivered"],
        ),
    ],
)
def test_example(name, args, expected):
    result = run_example(name, *args)
    assert result.returncode == 0, result.stderr
    for pattern in expected:
        assert re.search(pattern, result.stdout, re.MULTILINE), result.stdout
