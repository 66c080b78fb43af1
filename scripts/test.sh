#!/usr/bin/env bash
# Builds everything and runs every test twice: a normal build, then one under AddressSanitizer and
# UndefinedBehaviorSanitizer, with a throwaway PostgreSQL cluster for the site tests; then
# cross-builds the library for 32-bit Windows and checks its exports and imports. Installs the
# Debian packages it needs first.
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

# A throwaway PostgreSQL cluster for the site tests, stopped at the end whatever happens.
cluster_env="$(scripts/pg-test-cluster.sh start)"
eval "$cluster_env"
trap 'scripts/pg-test-cluster.sh stop "$PORTENA_PG_CLUSTER"' EXIT

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DORVEX_SANITIZE=ON -DORVEX_BUILD_BENCH=OFF
scripts/check-windows-build.sh build-win32
