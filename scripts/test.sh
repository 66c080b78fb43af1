#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test twice: a normal build, then one
# under AddressSanitizer and UndefinedBehaviorSanitizer, both with a throwaway PostgreSQL cluster
# for the site tests (the examples are built from the installed package of the first and run
# against the simulated reader); then cross-builds the library for 32-bit Windows and checks its
# exports and imports, and for 64-bit Windows with its protocol and card tests, run under wine64;
# then packs the Windows integrator's kit and builds an example from it; then builds the Debian
# packages from a clean copy of the tree, runs lintian, installs them, runs them from /usr and
# purges them; then fuzzes each fuzz target for a short while. Each step's time is printed.
# Installs the Debian packages it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)
timed() {
  local t=$(date +%s)
  "$@"
  echo "== step done in $(($(date +%s) - t)) s (total $(($(date +%s) - started)) s): $*"
}
timed scripts/install-deps.sh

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
# Here the PostgreSQL cases must run: one that finds no cluster fails instead of skipping.
export PORTENA_PG_REQUIRED=1

timed run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_WERROR=ON
timed scripts/check-examples.sh build
timed run_suite build-sanitize -DCMAKE_BUILD_TYPE=Debug -DORVEX_SANITIZE=ON -DORVEX_BUILD_BENCH=OFF -DORVEX_WERROR=ON
timed scripts/check-windows-build.sh build-win32
timed scripts/check-windows-kit.sh build-win32
timed scripts/check-windows-tests.sh build-win64
# The packages are built without their tests (nocheck): the same tests have just run.
timed scripts/check-packages.sh build-deb

# A short fuzz of every target in a clang build: new inputs go to a scratch folder, and an input
# that crashes a target is kept in its regressions folder, which the normal tests replay.
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEX_FUZZ_INSTRUMENT=ON -DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_PORTENA=OFF -DORVEX_BUILD_BENCH=OFF \
  -DORVEX_WERROR=ON
timed cmake --build build-fuzz --target fuzzers -j "$(nproc)"
fuzz_seconds=${ORVEX_FUZZ_SECONDS:-20}
for fuzzer in build-fuzz/bin/*_fuzzer; do
  name=$(basename "$fuzzer" _fuzzer)
  scratch=$(mktemp -d)
  "$fuzzer" -max_total_time="$fuzz_seconds" -timeout=10 -artifact_prefix="fuzz/$name/regressions/" \
    "$scratch" "fuzz/$name/corpus"
  rm -rf "$scratch"
done
echo "== test command done in $(($(date +%s) - started)) s"
