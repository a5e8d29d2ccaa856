"""The SDK's areas stay layered: an area includes only its own headers and those of the areas
below it (so the image area never reaches into the transport layer, nor the GenICam engine into
the system), and the binding only public and generated headers."""
import re

import pytest

from conftest import SOURCE_ROOT

SDK_SOURCES = SOURCE_ROOT / "src" / "Ostrel"
# The areas from the bottom up; each may include the ones before it.
LAYERS = ["core", "genicam", "genapi", "image", "transport", "system", "utility"]
AREA_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([a-z]+)/', re.MULTILINE)


def area_includes(folder):
    """(file, area) for every include of an area's header under folder."""
    for path in sorted(folder.rglob("*")):
        if path.suffix in (".h", ".hpp", ".cpp", ".i"):
            for area in AREA_INCLUDE.findall(path.read_text(errors="replace")):
                if area in LAYERS:
                    yield path.relative_to(SOURCE_ROOT), area


def test_every_area_is_in_the_layers():
    """A new area must be placed in the order before its includes can be checked."""
    areas = {p.name for p in SDK_SOURCES.iterdir() if p.is_dir()}
    assert areas == set(LAYERS)


@pytest.mark.parametrize("area", LAYERS)
def test_an_area_includes_only_itself_and_the_areas_below(area):
    allowed = set(LAYERS[: LAYERS.index(area) + 1])
    reaching_up = [f"{path}: {included}/" for path, included in area_includes(SDK_SOURCES / area) if included not in allowed]
    assert reaching_up == []


def test_the_binding_includes_no_private_header():
    private = [f"{path}: {included}/" for path, included in area_includes(SOURCE_ROOT / "src" / "PyOstrel")]
    assert private == []
