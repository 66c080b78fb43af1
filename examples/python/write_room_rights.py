#!/usr/bin/env python3
"""write_room_rights: gives the card on the reader a right for the doors of one room.

    write_room_rights.py --room 12 --rooms-db rooms.db [--table sobe] [--right 1]
                         [--from 08:00] [--to 16:30] [--days 1,2,3,4,5]
    write_room_rights.py --readers 1-4 ...

A room stands for a range of door readers: taken from the desk program's rooms table (columns
IDPrava, BrojSobe, PrviCitac, ZadnjiCitac) or given with --readers. As the desk program does, the
reader numbers go onto the card 15 higher than the rooms table shows them, so the desk program and
the doors read these cards as their own. The right is read back and printed.
"""

import argparse
import datetime
import sqlite3
import sys

import orvex

# The desk program stores reader numbers this much above the rooms table's.
READER_OFFSET = 15


def room_readers(db: str, table: str, room: int) -> tuple[int, int]:
    """First and last reader of a room from the rooms table."""
    quoted = '"' + table.replace('"', '""') + '"'  # the table name is an identifier, never SQL text
    try:
        with sqlite3.connect(f"file:{db}?mode=ro", uri=True) as connection:
            row = connection.execute(f"SELECT * FROM {quoted} WHERE BrojSobe = ?", (room,)).fetchone()
    except sqlite3.Error as error:
        raise SystemExit(f"write_room_rights: {db}: {error}") from None
    if row is None:
        raise SystemExit(f"write_room_rights: no room {room} in {table}")
    return int(row[2]), int(row[3])


def clock(text: str) -> datetime.time:
    try:
        return datetime.datetime.strptime(text, "%H:%M").time()
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is not a time HH:MM") from None


def reader_range(text: str) -> tuple[int, int]:
    first, _, last = text.partition("-")
    try:
        return int(first), int(last or first)
    except ValueError:
        raise argparse.ArgumentTypeError(f"'{text}' is not a reader range such as 1-4") from None


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--room", type=int, help="room number in the rooms table (with --rooms-db)")
    source.add_argument("--readers", type=reader_range, help="reader range as the rooms table shows it, e.g. 1-4")
    parser.add_argument("--rooms-db", help="the desk program's SQLite rooms database")
    parser.add_argument("--table", default="sobe", help="the rooms table (default sobe)")
    parser.add_argument("--right", type=int, default=1, choices=range(1, 10), help="right number 1 to 9")
    parser.add_argument("--from", dest="start", type=clock, default=datetime.time(0, 0))
    parser.add_argument("--to", dest="end", type=clock, default=datetime.time(23, 59))
    parser.add_argument("--days", default="1,2,3,4,5,6,7", help="allowed days 1 to 7, comma-separated")
    args = parser.parse_args()

    if args.room is not None:
        if not args.rooms_db:
            parser.error("--room needs --rooms-db")
        first, last = room_readers(args.rooms_db, args.table, args.room)
    else:
        first, last = args.readers
    try:
        allowed = {int(d) for d in args.days.split(",")}
    except ValueError:
        parser.error("--days wants day numbers 1 to 7, e.g. 1,2,3,4,5")
    if not allowed <= set(range(1, 8)):
        parser.error("--days wants day numbers 1 to 7")
    days = tuple(d in allowed for d in range(1, 8))

    right = orvex.Right(first + READER_OFFSET, last + READER_OFFSET, args.start, args.end, days)
    try:
        with orvex.open_reader() as reader:
            reader.set_right(args.right, right)
            stored = reader.rights([args.right])[args.right]
            reader.signal(4, 0)  # the desk program's light for success
    except ValueError as error:
        print(f"write_room_rights: {error}", file=sys.stderr)
        return 2
    except orvex.OrvexError as error:
        print(f"write_room_rights: {error}", file=sys.stderr)
        return 1
    shown = ", ".join(str(d + 1) for d, on in enumerate(stored.days) if on) or "none"
    print(f"right {args.right}: readers {stored.first_reader - READER_OFFSET} to {stored.last_reader - READER_OFFSET}"
          f" (on the card {stored.first_reader} to {stored.last_reader}),"
          f" {stored.start:%H:%M} to {stored.end:%H:%M}, days {shown}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
