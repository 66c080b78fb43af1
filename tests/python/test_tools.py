"""What an integrator runs: python3 -m orvex, the examples, and the search for the library."""

from __future__ import annotations

import os
import shutil
import sqlite3
from pathlib import Path

import pytest

from conftest import SOURCE_DIR, UID, need, run_python

EXAMPLES = SOURCE_DIR / "examples/python"


def test_module_prints_version_and_readers(sim) -> None:
    run = run_python(["-m", "orvex"])
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0].startswith("Orvex1x 3.4.3 (")
    assert lines[1] == "1 reader found:"
    assert "serial 0000162E" in lines[2] and "'SIM00001'" in lines[2] and "type 01020304" in lines[2]


def test_module_without_a_reader(monkeypatch) -> None:
    monkeypatch.setenv("ORVEX_SERIAL_PORTS", "/nonexistent/port")
    run = run_python(["-m", "orvex"])
    assert (run.returncode, run.stdout.splitlines()[1:]) == (0, ["0 readers found"])


def test_read_card_example(sim) -> None:
    run = run_python([str(EXAMPLES / "read_card.py")])
    assert (run.returncode, run.stdout) == (0, f"UID {UID}  card type 0x21\nno NDEF records: VEL_AUTH_ERROR\n")
    import orvex

    with orvex.open_reader() as reader:
        reader.ndef_write_uri("https://portena.example/room/12")
    run = run_python([str(EXAMPLES / "read_card.py")])
    assert (run.returncode, run.stdout) == (0, f"UID {UID}  card type 0x21\nURI https://portena.example/room/12\n")
    sim.command("remove")
    run = run_python([str(EXAMPLES / "read_card.py")])
    assert run.returncode == 1 and "VEL_NO_CARD" in run.stderr


def test_write_room_rights_example(sim, tmp_path: Path) -> None:
    db = tmp_path / "rooms.db"
    with sqlite3.connect(db) as connection:
        connection.execute('CREATE TABLE "so be" (IDPrava INTEGER PRIMARY KEY, BrojSobe INT, PrviCitac INT, '
                           "ZadnjiCitac INT)")
        connection.execute('INSERT INTO "so be" (BrojSobe, PrviCitac, ZadnjiCitac) VALUES (12, 1, 4)')
    run = run_python([str(EXAMPLES / "write_room_rights.py"), "--room", "12", "--rooms-db", str(db), "--table",
                      "so be", "--right", "3", "--from", "08:00", "--to", "16:30", "--days", "1,2,3,4,5"])
    assert (run.returncode, run.stderr) == (0, "")
    assert run.stdout == "right 3: readers 1 to 4 (on the card 16 to 19), 08:00 to 16:30, days 1, 2, 3, 4, 5\n"
    import orvex

    with orvex.open_reader() as reader:
        [(number, right)] = reader.rights().items()
    assert (number, right.first_reader, right.last_reader, right.days) == (3, 16, 19, (True,) * 5 + (False,) * 2)
    assert sim.listing("signals")[-1:] == ["04 00"]


@pytest.mark.parametrize("args, complaint", [
    (["--room", "99", "--rooms-db", "{db}"], "no room 99"),
    (["--room", "12", "--rooms-db", "{db}", "--table", 'x" ; DROP TABLE sobe; --'], "no such table"),
    (["--readers", "1-4", "--days", "0,8"], "day numbers 1 to 7"),
    (["--readers", "1-4", "--from", "25:00"], "not a time"),
    (["--readers", "4-1"], "first_reader must not be above last_reader"),
])
def test_write_room_rights_refuses_bad_input(sim, tmp_path: Path, args: list[str], complaint: str) -> None:
    db = tmp_path / "rooms.db"
    with sqlite3.connect(db) as connection:
        connection.execute("CREATE TABLE sobe (IDPrava INTEGER PRIMARY KEY, BrojSobe INT, PrviCitac INT, "
                           "ZadnjiCitac INT)")
        connection.execute("INSERT INTO sobe (BrojSobe, PrviCitac, ZadnjiCitac) VALUES (12, 1, 4)")
    run = run_python([str(EXAMPLES / "write_room_rights.py"), *(a.format(db=db) for a in args)])
    assert run.returncode != 0 and complaint in run.stderr, run.stderr
    with sqlite3.connect(db) as connection:
        assert connection.execute("SELECT COUNT(*) FROM sobe").fetchone() == (1,)
    assert "OK" in sim.command("log clear")


def test_import_needs_no_library_and_a_wrong_path_is_named(tmp_path: Path) -> None:
    missing = tmp_path / "nowhere" / "libOrvex1x.so"
    run = run_python(["-c", "import orvex; print(orvex.OrvexError.__name__); orvex.lib"],
                     env={"ORVEX_LIBRARY": str(missing)})
    assert run.stdout == "OrvexError\n"
    assert run.returncode != 0
    assert "OSError: cannot load the Orvex1x library" in run.stderr and str(missing) in run.stderr


def test_library_beside_the_package_in_an_installed_layout(tmp_path: Path) -> None:
    # site-packages/orvex/ with the library (by its versioned name) in site-packages/.
    site = tmp_path / "site-packages"
    shutil.copytree(SOURCE_DIR / "python/orvex", site / "orvex", ignore=shutil.ignore_patterns("__pycache__"))
    built = Path(need("ORVEX_LIBRARY")).resolve()
    for name in os.listdir(built.parent):  # the library and the driver layer it loads beside itself
        if name.startswith(("libOrvex1x.so", "libftd2xx.so")):
            shutil.copy(built.parent / name, site / name)
    (site / "libOrvex1x.so").rename(site / "libOrvex1x.so.1")
    env = {"PYTHONPATH": str(site)}
    code = "import orvex; print(orvex.library_path()); print(orvex.version())"
    run = run_python(["-c", code], env=env | {"ORVEX_LIBRARY": ""})
    assert (run.returncode, run.stdout) == (0, f"{site / 'libOrvex1x.so.1'}\n3.4.3\n"), run.stderr
