"""The typing of orvex.lib against the one table of exports."""

from __future__ import annotations

import ctypes
import re
import sys
from pathlib import Path

import pytest

from conftest import SOURCE_DIR, need

sys.path.insert(0, str(SOURCE_DIR / "python"))
import generate_exports  # noqa: E402

OPS = SOURCE_DIR / "orvex/include/orvex/orvex_ops.h"
PREFIXES = SOURCE_DIR / "orvex/include/orvex/ndef_uri_prefixes.h"


def test_checked_in_typing_is_what_the_table_gives() -> None:
    checked_in = SOURCE_DIR / "python/orvex/_exports.py"
    assert checked_in.read_text(encoding="utf-8") == generate_exports.generate(OPS, PREFIXES), (
        "python/orvex/_exports.py is stale: run python3 python/generate_exports.py "
        "orvex/include/orvex/orvex_ops.h orvex/include/orvex/ndef_uri_prefixes.h python/orvex/_exports.py")


def test_every_export_of_the_table_is_typed_in_the_loaded_library() -> None:
    import orvex

    table = generate_exports.exports_from_table(OPS.read_text(encoding="utf-8"))
    assert len(table) == 279
    lib = orvex.lib
    for export in table:
        function = getattr(lib, export.name)
        want_args = [eval(generate_exports.C_TYPES[t], {"ctypes": ctypes}) for t in export.argtypes]
        want_result = eval(generate_exports.C_TYPES[export.restype], {"ctypes": ctypes})
        assert function.argtypes == want_args, export.name
        assert function.restype == want_result, export.name


def test_names_and_argument_counts_agree_with_the_preprocessed_table() -> None:
    # Orvex1x.def comes from the same table through the C preprocessor: name@bytes, four bytes per
    # argument. It is an independent reading of the table.
    lines = Path(need("ORVEX_DEF")).read_text().split()
    preprocessed = {}
    for line in lines:
        match = re.fullmatch(r"(\w+)@(\d+)", line)
        if match:
            preprocessed[match.group(1)] = int(match.group(2)) // 4
    from orvex._exports import EXPORTS

    assert {name: len(args) for name, (_, args) in EXPORTS.items()} == preprocessed


GAINED = "\nORVEX_OP(ReaderBeep, ReaderBeepM, (uint8_t tone, uint16_t *length), (tone, length))\n"


def test_a_name_the_table_gains_is_caught() -> None:
    from orvex._exports import EXPORTS

    text = OPS.read_text(encoding="utf-8") + GAINED
    gained = {e.name for e in generate_exports.exports_from_table(text)} - set(EXPORTS)
    assert gained == {"ReaderBeep", "ReaderBeepM"}
    assert generate_exports.render(generate_exports.exports_from_table(text),
                                   generate_exports.uri_prefixes(PREFIXES.read_text())) != \
        (SOURCE_DIR / "python/orvex/_exports.py").read_text(encoding="utf-8")


@pytest.mark.parametrize("entry, complaint", [
    ("ORVEX_OP(Tune, TuneM, (float pitch), (pitch))", "no ctypes form for the C type 'float'"),
    ("ORVEX_SOLO(double, Volume, (void))", "no ctypes form for the result type 'double'"),
    ("ORVEX_OP(Pair, PairM, (uint8_t *), ())", "parameter without a name"),
    ("ORVEX_OP0(ReaderOpen, ReaderOpenM)", "names an export twice"),
    ("ORVEX_OP(Broken, BrokenM, (uint8_t x), (x)", "unbalanced"),
])
def test_the_generator_refuses_what_it_cannot_type(entry: str, complaint: str) -> None:
    with pytest.raises(ValueError, match=re.escape(complaint)):
        generate_exports.exports_from_table(OPS.read_text(encoding="utf-8") + "\n" + entry + "\n")


def test_the_check_mode_reports_a_stale_file(tmp_path: Path) -> None:
    stale = tmp_path / "_exports.py"
    stale.write_text("EXPORTS = {}\n")
    assert generate_exports.main(["--check", str(OPS), str(PREFIXES), str(stale)]) == 1
    assert generate_exports.main([str(OPS), str(PREFIXES), str(stale)]) == 0
    assert generate_exports.main(["--check", str(OPS), str(PREFIXES), str(stale)]) == 0


def test_uri_prefixes_come_from_the_library_header() -> None:
    from orvex._exports import URI_PREFIXES

    assert len(URI_PREFIXES) == 0x24
    assert URI_PREFIXES[0] == "" and URI_PREFIXES[4] == "https://" and URI_PREFIXES[0x23] == "urn:nfc:"
