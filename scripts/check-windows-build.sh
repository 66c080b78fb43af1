#!/usr/bin/env bash
# Cross-builds Orvex1x.dll for 32-bit Windows and checks what it exports and imports: the plain
# names of the export table (all on the published list), and from FTD2XX.dll only the 15 driver
# calls. The machine cannot run 32-bit Windows code, so nothing is executed.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-win32}
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release -DORVEX_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc)"

dll=$dir/bin/Orvex1x.dll
dump=$(i686-w64-mingw32-objdump -p "$dll")
fail=0
exports=$(sed -n '/Ordinal\/Name Pointer/,/^$/p' <<<"$dump" | grep -oE '^\s*\[ *[0-9]+\] [A-Za-z_0-9@]+' | awk '{print $NF}' | sort)
expected=$(sed -n 's/@[0-9]*$//p' "$dir/orvex/Orvex1x.def" | sort)
if [ "$exports" != "$expected" ]; then echo "Orvex1x.dll exports differ from the export table"; fail=1; fi
if grep -q '@' <<<"$exports"; then echo "decorated names exported"; fail=1; fi
off_list=$(comm -23 <(echo "$exports") <(sort tests/link/exported_names.txt))
if [ -n "$off_list" ]; then echo "exported but not on the list: $off_list"; fail=1; fi
dlls=$(grep 'DLL Name:' <<<"$dump" | awk '{print $3}' | sort | tr '\n' ' ')
if [ "$dlls" != "FTD2XX.dll KERNEL32.dll msvcrt.dll " ]; then echo "unexpected imported DLLs: $dlls"; fail=1; fi
driver=$(sed -n '/DLL Name: FTD2XX.dll/,/^$/p' <<<"$dump" | awk 'NF==3 && $3 ~ /^FT_/ {print $3}' | sort)
if [ "$driver" != "$(sed -n 's/@[0-9]*$//p' ftd2xx/windows/FTD2XX.def | sort)" ]; then
  echo "FTD2XX.dll imports are not the 15 driver calls: $driver"; fail=1
fi
[ $fail -eq 0 ] && echo "Orvex1x.dll: $(wc -l <<<"$exports") plain stdcall exports, imports the 15 FTD2XX.dll calls"
exit $fail
