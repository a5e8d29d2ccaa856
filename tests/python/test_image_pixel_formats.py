"""The pixel-format table (features/pixel_formats.txt): a fault in it stops the build with the
file and line, its PFNC codes agree with the bits it gives, and the generated header stands
on its own. These run without the binding."""
import importlib.util
import shutil
import subprocess
import sys

import pytest

from conftest import FEATURES_DIR, import_feature_tables

TABLE = FEATURES_DIR / "pixel_formats.txt"


def pixel_formats_module():
    import_feature_tables()
    sys.modules.setdefault("tables", sys.modules["ostrel_feature_tables"])
    found = importlib.util.spec_from_file_location("ostrel_pixel_formats", FEATURES_DIR / "pixel_formats.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


@pytest.fixture(scope="module")
def rows():
    module = pixel_formats_module()
    return module.read(str(TABLE), sys.modules["ostrel_feature_tables"].load())


def generate(tables_dir, out_dir):
    command = [sys.executable, str(FEATURES_DIR / "generate.py"), "--out-dir", str(out_dir), "--tables-dir", str(tables_dir)]
    return subprocess.run(command, capture_output=True, text=True)


def line_of(lines, name):
    return next(i for i, line in enumerate(lines) if line.split()[:1] == [name])


def swap_rows(lines):
    a, b = line_of(lines, "Mono8"), line_of(lines, "Mono16")
    lines[a], lines[b] = lines[b], lines[a]
    return a + 1, "row 1 is Mono16, but member 0 of PixelFormatEnums is Mono8"


def unknown_int_type(lines):
    i = line_of(lines, "Mono12")
    lines[i] = lines[i].replace("UINT12 ", "UINT13 ")
    return i + 1, "unknown int_type 'UINT13'"


def packed_shaped_array(lines):
    i = line_of(lines, "Mono12p")
    lines[i] = lines[i].rstrip()[:-1] + "yes"
    return i + 1, "Mono12p: only unpacked formats can be shaped arrays"


def missing_row(lines):
    del lines[line_of(lines, "GB12")]
    return None, "lists 252 formats, PixelFormatEnums has 253"


def short_row(lines):
    i = line_of(lines, "RGB8")
    lines[i] = " ".join(lines[i].split()[:-1])
    return i + 1, "expected 9 columns"


def bad_code(lines):
    i = line_of(lines, "BGR8")
    lines[i] = lines[i].replace("0x02180015", "0x0218001G")
    return i + 1, "code '0x0218001G' is not a number"


@pytest.mark.parametrize(
    "damage", [swap_rows, unknown_int_type, packed_shaped_array, missing_row, short_row, bad_code]
)
def test_a_fault_in_the_table_names_its_file_and_line(tmp_path, damage):
    tables_dir = tmp_path / "features"
    shutil.copytree(FEATURES_DIR, tables_dir, ignore=shutil.ignore_patterns("*.py", "__pycache__"))
    lines = (tables_dir / "pixel_formats.txt").read_text().splitlines()
    line, message = damage(lines)
    (tables_dir / "pixel_formats.txt").write_text("\n".join(lines) + "\n")
    result = generate(tables_dir, tmp_path / "out")
    assert result.returncode == 1
    where = "pixel_formats.txt" if line is None else "pixel_formats.txt:%d" % line
    assert where + ": " in result.stderr and message in result.stderr, result.stderr


def test_pfnc_codes_carry_the_bits_per_pixel(rows):
    # PFNC puts the bits per pixel into bits 16..23 of a code. R, G and B with 10 or 12 bits
    # are kept unpacked in 16 bits by the SDK although PFNC sizes them by their samples.
    unpacked_samples = {"R10", "R12", "G10", "G12", "B10", "B12"}
    for row in rows:
        if row.code & 0x80000000 or row.name in unpacked_samples:
            continue
        assert (row.code >> 16) & 0xFF == row.bits, row.name


def test_codes_are_unique_but_for_the_gige_vision_names(rows):
    by_code = {}
    for row in rows:
        by_code.setdefault(row.code, []).append(row.name)
    shared = sorted(names for names in by_code.values() if len(names) > 1)
    assert shared == [
        ["RGB8Packed", "RGB8"],
        ["YUV411Packed", "YUV411_8_UYYVYY"],
        ["YUV422Packed", "YUV422_8_UYVY"],
        ["YUV444Packed", "YUV8_UYV"],
    ]


@pytest.mark.skipif(shutil.which("g++") is None, reason="g++ is not installed")
def test_generated_header_compiles_on_its_own(tmp_path):
    result = generate(FEATURES_DIR, tmp_path)
    assert result.returncode == 0, result.stderr
    source = '#include "PixelFormatTable.h"\n#include "PixelFormatTable.h"\n' + (
        'static_assert(Ostrel::PixelFormatTable::kEntries[Ostrel::PixelFormat_Mono12p].bitsPerPixel == 12, "");\n'
        'static_assert(Ostrel::PixelFormatTable::kEntries[Ostrel::UNKNOWN_PIXELFORMAT].numChannels == 0, "");\n'
    )
    compiled = subprocess.run(
        ["g++", "-std=c++17", "-fsyntax-only", "-Wall", "-Wextra", "-pedantic", "-I", str(tmp_path / "include"), "-x", "c++", "-"],
        input=source,
        capture_output=True,
        text=True,
    )
    assert compiled.returncode == 0, compiled.stderr
