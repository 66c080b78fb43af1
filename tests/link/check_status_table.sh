#!/bin/sh
# check_status_table.sh PROGRAM REFERENCE: the status table in the reference is the one PROGRAM prints.
set -eu
sed -n '/<!-- status table -->/,/<!-- end of status table -->/p' "$2" | sed '1d;$d' >"${TMPDIR:-/tmp}/orvex-doc-statuses.$$"
if "$1" | diff -u "${TMPDIR:-/tmp}/orvex-doc-statuses.$$" -; then rc=0; else rc=1; echo "docs/api.md: status table out of date"; fi
rm -f "${TMPDIR:-/tmp}/orvex-doc-statuses.$$"
exit $rc
