#!/usr/bin/env bash
# check_header_names.sh CC INCLUDE_DIR LIST: the functions that orvex.h declares are exactly the
# published exports on LIST, so the header declares nothing the export table lacks.
set -euo pipefail
cc=$1 include=$2 list=$3
export LC_ALL=C
# The header as a C compiler sees it, its own lines only, without comments, macros or pragmas: each
# declaration holding a parenthesis declares a function, named by the identifier before it.
declared=$(echo '#include "orvex/orvex.h"' | "$cc" -std=c99 -E -I"$include" -x c - |
  awk '/^# [0-9]+ "/ { ours = index($0, "orvex/orvex.h\"") > 0; next } ours && !/^[[:space:]]*#/' |
  tr '\n' ' ' | tr ';' '\n' |
  sed -n 's/^[^(]*[^A-Za-z0-9_]\([A-Za-z_][A-Za-z0-9_]*\)[[:space:]]*(.*/\1/p' | sort)
if ! diff <(echo "$declared") <(sort "$list") >/dev/null; then
  echo "orvex.h declares other functions than the published exports (< header only, > list only):"
  diff <(echo "$declared") <(sort "$list") || true
  exit 1
fi
echo "orvex.h declares the $(wc -l <<<"$declared") published exports and nothing else"
