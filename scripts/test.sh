#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs the tests.
#   scripts/test.sh            install, build (build/), run ctest
#   SKIP_DEPS=1 scripts/test.sh   same without the package installation
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${SKIP_DEPS:-0}" = 1 ] || scripts/install-deps.sh
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
cmake --build "$BUILD" -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)"
