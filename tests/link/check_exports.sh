#!/usr/bin/env bash
# Checks a built libOrvex1x.so: every exported name is on the published list and in the Windows
# export list, the driver layer is a load-time dependency, and nothing is imported from it but the
# 15 driver calls.
set -euo pipefail
lib=$1 list=$2 def=$3
fail=0
extra=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort | comm -23 - <(sort "$list"))
if [ -n "$extra" ]; then echo "exported but not on the list:"; echo "$extra"; fail=1; fi
readelf -d "$lib" | grep -q 'NEEDED.*\[libftd2xx.so\]' || { echo "libftd2xx.so is not NEEDED"; fail=1; }
driver_calls="FT_ClrRts FT_Close FT_ListDevices FT_Open FT_Purge FT_Read FT_ResetDevice FT_SetBaudRate FT_SetBitMode FT_SetDataCharacteristics FT_SetFlowControl FT_SetLatencyTimer FT_SetRts FT_SetTimeouts FT_Write"
other=$(nm -D --undefined-only "$lib" | awk '{print $2}' | grep '^FT_' | grep -vxF -f <(tr ' ' '\n' <<<"$driver_calls") || true)
if [ -n "$other" ]; then echo "imports other driver calls:"; echo "$other"; fail=1; fi
if nm -D --undefined-only "$lib" | grep -qE ' (dlopen|dlsym)(@|$)'; then echo "loads libraries at run time"; fail=1; fi
# The Windows export list names the same functions.
if ! diff <(nm -D --defined-only "$lib" | awk '{print $3}' | sort) <(sed -n 's/@[0-9]*$//p' "$def" | sort) >/dev/null; then
  echo "the module-definition file and the exports differ:"
  diff <(nm -D --defined-only "$lib" | awk '{print $3}' | sort) <(sed -n 's/@[0-9]*$//p' "$def" | sort) || true
  fail=1
fi
count=$(nm -D --defined-only "$lib" | wc -l)
echo "$count names exported, all on the list"
exit $fail
