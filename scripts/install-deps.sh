#!/usr/bin/env bash
# Installs everything the project needs on Debian 12 (build tools, Qt 6,
# libjpeg, Google Benchmark, libmodbus, QScintilla (the program editor), yaml-cpp (scenario files),
# clang with libFuzzer, fonts, a virtual X server,
# GTKWave whose vcd2fst/fst2vcd the trace tests read our VCD files with, and the
# Debian packaging and checking tools for packaging/check-package.sh).
set -euo pipefail
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config git \
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libglx-dev \
  libjpeg-dev libbenchmark-dev libmodbus-dev libqscintilla2-qt6-dev libyaml-cpp-dev \
  python3-pymodbus python3-serial-asyncio \
  clang libclang-rt-14-dev \
  fonts-liberation2 fontconfig \
  xvfb xauth x11-utils \
  gtkwave \
  dpkg-dev fakeroot lintian desktop-file-utils shared-mime-info man-db >/dev/null
