"""python3 -m orvex: the library's version and the readers attached."""

from __future__ import annotations

import sys

from . import OrvexError, library_path, readers, version


def main() -> int:
    try:
        print(f"Orvex1x {version()} ({library_path()})")
        found = readers()
    except OSError as error:
        print(f"orvex: {error}", file=sys.stderr)
        return 1
    except OrvexError as error:
        print(f"orvex: {error}", file=sys.stderr)
        return 1
    print(f"{len(found)} reader{'s' if len(found) != 1 else ''} found" + (":" if found else ""))
    for r in found:
        print(f"  {r.index}: serial {r.serial:08X}  description {r.description!r}  type {r.reader_type:08X}"
              f"  port {r.ftdi_serial} ({r.ftdi_description})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
