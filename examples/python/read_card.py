#!/usr/bin/env python3
"""read_card: the UID of the card on the reader and the URIs its NDEF records carry.

    PYTHONPATH=python ORVEX_LIBRARY=build/lib/libOrvex1x.so python3 examples/python/read_card.py
"""

import sys

import orvex


def main() -> int:
    try:
        with orvex.open_reader() as reader:
            card = reader.card_id()
            print(f"UID {card.uid.hex().upper()}  card type 0x{card.card_type:02X}")
            try:
                uris = [r.uri for r in reader.ndef_records() if r.uri is not None]
            except orvex.OrvexError as error:
                # A card without NDEF data is still a card: say why there is no URI.
                print(f"no NDEF records: {error.name}")
                return 0
            for uri in uris:
                print(f"URI {uri}")
            if not uris:
                print("no URI record")
    except orvex.OrvexError as error:
        print(f"read_card: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
