#!/usr/bin/env bash
# The main job: builds the project, starts the simulated reader on a pseudo-terminal with a card
# on it, and opens it through the real serial path with orvex-probe.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

coproc SIM { exec build/bin/orvex-readersim --card 21:04A1B2C3; }
trap 'echo quit >&"${SIM[1]}" 2>/dev/null || true' EXIT
read -r word port <&"${SIM[0]}"
[ "$word" = PORT ] || { echo "the simulated reader named no port" >&2; exit 1; }
echo "Simulated reader on $port"
ORVEX_SERIAL_PORTS=$port build/bin/orvex-probe
