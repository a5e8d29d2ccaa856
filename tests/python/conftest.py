"""Shared fixtures of the PyOstrel tests.

The tests import the installed PyOstrel (make test installs the wheel into .venv); the
source tree holds no importable copy of the module.
"""
import importlib.util
import pathlib
import subprocess
import sys

import pytest

SOURCE_ROOT = pathlib.Path(__file__).resolve().parents[2]


@pytest.fixture(scope="session")
def ps():
    import PyOstrel

    return PyOstrel


@pytest.fixture(scope="session")
def tables():
    """The feature and constant tables from which the module's constants are generated."""
    spec = importlib.util.spec_from_file_location("ostrel_feature_tables", SOURCE_ROOT / "features" / "tables.py")
    module = importlib.util.module_from_spec(spec)
    sys.modules[spec.name] = module
    spec.loader.exec_module(module)
    return module.load()


def run_python(code, env=None, cwd=None):
    """Runs code in a fresh interpreter; returns the completed process (text output)."""
    return subprocess.run(
        [sys.executable, "-c", code], capture_output=True, text=True, env=env, cwd=cwd, timeout=120
    )
