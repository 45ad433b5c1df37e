#!/usr/bin/env bash
# CPU time of the mixing-and-spraying trainer and the simulated PLC running
# its sample program, connected: (a) the plant at rest (power on, nothing
# running), (b) every drive, valve and nozzle of the line running.
#   bench/spraying/idle_cpu.sh BUILD_DIR [SECONDS]
exec "$(dirname "$0")/../common/idle_cpu.sh" "${1:?build dir}" "${2:-10}" idle_spraying_trainer \
  spraying_line.awl rest:2 running:6
