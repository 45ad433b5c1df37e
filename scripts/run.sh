#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds and starts the trainer, which runs
# the simulated PLC inside itself with its sample program in RUN.
#   scripts/run.sh [app1|app2]      (default app1, the basic trainer)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${SKIP_DEPS:-0}" = 1 ] || scripts/install-deps.sh
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" -j"$(nproc)"
app=${1:-app1}
case "$app" in
  app1|app2) ;;
  *) echo "usage: $0 [app1|app2]" >&2; exit 2 ;;
esac
# The trainer runs the simulated PLC inside itself with its sample program.
cd "$BUILD/bin" && exec "./trenvik_$app"
