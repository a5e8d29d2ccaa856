"""Shared fixtures of the PyOstrel tests.

The tests import the installed PyOstrel (make test installs the wheel into .venv); the
source tree holds no importable copy of the module.
"""
import importlib.util
import os
import pathlib
import subprocess
import sys

import pytest

SOURCE_ROOT = pathlib.Path(__file__).resolve().parents[2]
GENICAM_TEST_DATA = SOURCE_ROOT / "tests" / "data" / "genicam"


def find_shared_xml_dir():
    """The folder of real devices' GenICam descriptions (beside the checkout, or as configured)."""
    candidates = [os.environ.get("OSTREL_SHARED_XML_DIR"), SOURCE_ROOT.parent / "shared" / "genicam-xml", "/work/shared/genicam-xml"]
    for candidate in candidates:
        if candidate and (pathlib.Path(candidate) / "Basler-acA1920-25gm.xml").exists():
            return pathlib.Path(candidate)
    raise RuntimeError("The shared GenICam XML folder was not found; set OSTREL_SHARED_XML_DIR")


@pytest.fixture(scope="session")
def ps():
    import PyOstrel

    return PyOstrel


@pytest.fixture(scope="session")
def tables():
    """The feature and constant tables from which the module's constants are generated."""
    module_spec = importlib.util.spec_from_file_location("ostrel_feature_tables", SOURCE_ROOT / "features" / "tables.py")
    module = importlib.util.module_from_spec(module_spec)
    sys.modules[module_spec.name] = module
    module_spec.loader.exec_module(module)
    return module.load()


@pytest.fixture(scope="session")
def shared_xml_dir():
    return find_shared_xml_dir()


def run_python(code, env=None, cwd=None):
    """Runs code in a fresh interpreter; returns the completed process (text output)."""
    return subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True, env=env, cwd=cwd, timeout=120
    )
