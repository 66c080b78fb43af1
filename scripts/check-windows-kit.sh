#!/usr/bin/env bash
# Packs the 32-bit Windows build (scripts/check-windows-build.sh) into the integrator's zip and
# checks it as an integrator would: every file of the kit is there, an example builds from the
# unpacked kit with MinGW through its CMake package and imports the DLL's plain names, and the
# MSVC import library asks for the stdcall names (_Name@N) and names exactly the DLL's exports.
#   scripts/check-windows-kit.sh [build-dir]   (default build-win32, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(realpath "${1:-build-win32}")
work=$dir/kit-check
rm -rf "$work"
mkdir -p "$work"
(cd "$dir" && cpack -G ZIP -B "$work/out" >/dev/null)
zip=$(ls "$work"/out/Orvex-*-win32.zip)
cmake -E chdir "$work" cmake -E tar xf "$zip"
kit=$work/$(basename "$zip" .zip)

fail=0
for f in bin/Orvex1x.dll lib/libOrvex1x.dll.a lib/Orvex1x.lib lib/Orvex1x.def include/orvex/orvex.h \
         lib/cmake/Orvex/OrvexConfig.cmake share/doc/Orvex/api.md share/doc/Orvex/LICENSE; do
  [ -f "$kit/$f" ] || { echo "kit lacks $f"; fail=1; }
done
[ $fail -eq 0 ] || exit 1

dll_exports=$(i686-w64-mingw32-objdump -p "$kit/bin/Orvex1x.dll" | sed -n '/Ordinal\/Name Pointer/,/^$/p' |
  grep -oE '^\s*\[ *[0-9]+\] [A-Za-z_0-9@]+' | awk '{print $NF}' | sort)

# An example from the kit alone: MinGW, find_package(Orvex) and the import library.
cmake -S examples -B "$work/example" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" \
  -DCMAKE_PREFIX_PATH="$kit" -DCMAKE_FIND_ROOT_PATH="$kit" -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/example" --target list_readers >/dev/null
imports=$(i686-w64-mingw32-objdump -p "$work/example/list_readers.exe" |
  sed -n '/DLL Name: Orvex1x.dll/,/^$/p' | awk 'NF==3 && $2 ~ /^[0-9]+$/ {print $3}' | sort)
if [ -z "$imports" ] || [ -n "$(comm -23 <(echo "$imports") <(echo "$dll_exports"))" ]; then
  echo "list_readers.exe imports from Orvex1x.dll names it does not export: $imports"; fail=1
fi

# The MSVC import library: one _Name@N and __imp__Name@N per export, each importing the plain name.
lib_names=$(llvm-nm "$kit/lib/Orvex1x.lib" | awk '$3 ~ /^__imp__/ {print $3}' | sed -e 's/^__imp__//' | sort)
if grep -qv '@[0-9]*$' <<<"$lib_names"; then echo "Orvex1x.lib has names without stdcall decoration"; fail=1; fi
if [ "$(sed 's/@[0-9]*$//' <<<"$lib_names" | sort)" != "$dll_exports" ]; then
  echo "Orvex1x.lib names differ from Orvex1x.dll's exports"; fail=1
fi
if [ "$(sed 's/@[0-9]*$//' "$kit/lib/Orvex1x.def" | sed -n '/^EXPORTS$/,$p' | tail -n +2 | sort)" != "$dll_exports" ]; then
  echo "Orvex1x.def differs from Orvex1x.dll's exports"; fail=1
fi
undecorated=$(llvm-readobj --coff-imports "$kit/lib/Orvex1x.lib" | grep -c 'Name type: undecorate' || true)
if [ "$undecorated" -ne "$(wc -l <<<"$dll_exports")" ]; then
  echo "Orvex1x.lib: $undecorated of $(wc -l <<<"$dll_exports") entries import the undecorated name"; fail=1
fi
[ $fail -eq 0 ] && echo "Windows kit $(basename "$zip"): $(wc -l <<<"$dll_exports") exports; MinGW example built; Orvex1x.lib stdcall names match"
exit $fail
