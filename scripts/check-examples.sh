#!/usr/bin/env bash
# Installs a built tree into a scratch prefix, checks that its programs find their libraries there,
# builds the examples against the installed package twice (through find_package(Orvex) and through
# pkg-config orvex) and runs every one of both builds against orvex-readersim behind a
# pseudo-terminal, with a MIFARE Classic 1K card laid on.
#   scripts/check-examples.sh [build-dir]   (the build dir must be fully built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
work=$build/examples-check
rm -rf "$work"
mkdir -p "$work/pkg-config"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
# Every installed program starts from the scratch prefix: each finds libOrvex1x there through its
# run path, and the library its driver layer in the private directory, never in a public one.
for program in "$prefix"/bin/*; do
  libs=$(ldd "$program")
  if grep -q 'not found' <<<"$libs"; then echo "$program: $libs"; exit 1; fi
  for lib in libOrvex1x.so.1:/libOrvex1x.so libftd2xx.so:/orvex/libftd2xx.so; do
    found=$(awk -v name="${lib%%:*}" '$1 == name {print $3}' <<<"$libs")
    if [ -n "$found" ] && [[ "$(realpath "$found")" != "$prefix"/lib*"${lib#*:}"* ]]; then
      echo "$program takes ${lib%%:*} from $found, not from $prefix"; exit 1
    fi
  done
done
if [ -n "$(find "$prefix" -name 'libftd2xx.so*' -not -path '*/orvex/*'; find "$prefix" -name 'ftd2xx*.h')" ]; then
  echo "driver files in a public directory of $prefix"; exit 1
fi
if [ "$(readlink "$(find "$prefix" -name libOrvex1x.so)")" != libOrvex1x.so.1 ]; then
  echo "libOrvex1x.so is not the development link to libOrvex1x.so.1"; exit 1
fi

# ndef_uri formats the card for NDEF, which gives every sector new keys: it runs last.
examples=(list_readers block_key_modes card_rights ndef_uri)

cmake -S examples -B "$work/find-package" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/find-package"

pc_dir=$(dirname "$(find "$prefix" -name orvex.pc | head -1)")
for e in "${examples[@]}"; do
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Wextra -Werror "examples/$e.c" -o "$work/pkg-config/$e" \
    $(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs orvex) -Wl,-rpath,"$(PKG_CONFIG_PATH=$pc_dir pkg-config --variable=libdir orvex)"
done

# The simulated reader reads its commands from a FIFO held open here; it is stopped by its own id.
mkfifo "$work/readersim.in"
exec 3<>"$work/readersim.in"
"$prefix/bin/orvex-readersim" <"$work/readersim.in" >"$work/readersim.out" 2>&1 &
sim=$!
trap 'exec 3>&-; kill $sim 2>/dev/null || true; wait $sim 2>/dev/null || true' EXIT
wait_for() {
  for _ in $(seq 100); do grep -q "$1" "$work/readersim.out" && return 0; sleep 0.1; done
  echo "'$1' did not appear:" >&2; cat "$work/readersim.out" >&2; exit 1
}
wait_for '^PORT '
port=$(sed -n 's/^PORT //p' "$work/readersim.out" | head -1)
echo "card 21 04A1B2C3" >&3
wait_for '^OK card'

passed=0 failed=0
for e in "${examples[@]}"; do
  for how in find-package pkg-config; do
    if ORVEX_SERIAL_PORTS=$port "$work/$how/$e" >"$work/$e.$how.log" 2>&1; then
      passed=$((passed + 1))
    else
      echo "example $e ($how) failed:"; cat "$work/$e.$how.log"
      failed=$((failed + 1))
    fi
  done
done
echo "examples: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
