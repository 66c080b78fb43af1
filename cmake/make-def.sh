#!/bin/sh
# make-def.sh CC ORVEX_SOURCE_DIR OUTPUT: preprocesses the export table into a module-definition file.
set -eu
"$1" -E -P -I "$2/include" "$2/api/module_definition.def.h" |
  sed -E 's/([A-Za-z_0-9]+) @ ([0-9]+) */\1@\2\n/g' | sed '/^[[:space:]]*$/d' > "$3"
