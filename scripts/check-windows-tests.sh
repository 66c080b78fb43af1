#!/usr/bin/env bash
# Cross-builds the library for 64-bit Windows with its protocol and card tests, and runs them under
# wine64: over the driver double (bin/double) and over the simulated reader hosted in process by a
# test FTD2XX.dll (bin/sim). This is where Windows' 32-bit long, its handle widths and its DLL
# search order meet the library. The Wine prefix lives in the build folder (its first run takes
# some seconds to create it).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-win64}
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEX_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc)"

export WINEPREFIX=$PWD/$dir/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
passed=0 failed=0
for exe in "$dir"/bin/double/*.exe "$dir"/bin/sim/*.exe; do
  if "$wine" "$exe" --gtest_brief=1; then
    passed=$((passed + 1))
  else
    echo "FAILED under wine64: $exe"
    failed=$((failed + 1))
  fi
done
echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
