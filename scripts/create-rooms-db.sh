#!/usr/bin/env bash
# Creates an empty rooms database for Portena from portena/schema/rooms.sql.
#   scripts/create-rooms-db.sh PATH [ROOM:FIRST:LAST ...]
# Each ROOM:FIRST:LAST adds a room with its first and last reader number. An existing file is
# never overwritten.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: $0 PATH [ROOM:FIRST:LAST ...]" >&2
  exit 2
fi
db="$1"
shift
if [ -e "$db" ]; then
  echo "$0: $db exists already; not touching it" >&2
  exit 1
fi
command -v sqlite3 >/dev/null || { echo "$0: sqlite3 is needed (scripts/install-deps.sh)" >&2; exit 1; }

sql="$(cat "$here/portena/schema/rooms.sql")"
for room in "$@"; do
  if ! [[ "$room" =~ ^([0-9]+):([0-9]+):([0-9]+)$ ]]; then
    echo "$0: '$room' is not ROOM:FIRST:LAST (three decimal numbers)" >&2
    exit 2
  fi
  sql+=$'\n'"INSERT INTO sobe (BrojSobe, PrviCitac, ZadnjiCitac) VALUES (${BASH_REMATCH[1]}, ${BASH_REMATCH[2]}, ${BASH_REMATCH[3]});"
done
# One transaction: either the whole database is made or no file is left behind.
if ! printf 'BEGIN;\n%s\nCOMMIT;\n' "$sql" | sqlite3 -bail "$db"; then
  rm -f "$db"
  exit 1
fi
echo "created $db"
