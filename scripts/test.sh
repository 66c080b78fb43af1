#!/usr/bin/env bash
# Builds everything and runs every test twice: a normal build, then one under AddressSanitizer and
# UndefinedBehaviorSanitizer (the examples are built from the installed package of the first and run
# against the simulated reader); then cross-builds the library for 32-bit Windows and checks its
# exports and imports, and for 64-bit Windows with its protocol and card tests, run under wine64.
# Installs the Debian packages it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$(nproc)"
  ctest --test-dir "$dir" --output-on-failure -j 2
}

# The tests drive in-process and pseudo-terminal readers only; a real reader named in the
# environment must not answer in their place.
unset ORVEX_SERIAL_PORTS

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
scripts/check-examples.sh build
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DORVEX_SANITIZE=ON -DORVEX_BUILD_BENCH=OFF
scripts/check-windows-build.sh build-win32
scripts/check-windows-tests.sh build-win64
