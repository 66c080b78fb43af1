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
wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver
# The prefix is created (or updated) and left to settle before any test runs: a prefix still being
# set up restarts the Wine server under a running program, which then dies with a client error.
"$wine" wineboot --init >/dev/null 2>&1 || true
"$wineserver" -w
# One persistent server for the whole run, ended with the script.
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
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
