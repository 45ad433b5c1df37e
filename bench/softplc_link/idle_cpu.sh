#!/usr/bin/env bash
# CPU time of the whole simulated PLC program (window, CPU thread, link)
# while it runs the sample at the default cycle with no trainer connected.
#   bench/softplc_link/idle_cpu.sh BUILD_DIR [SECONDS]
# Runs with the offscreen platform unless DISPLAY is set (e.g. under xvfb-run).
set -euo pipefail
build=${1:?build dir}
secs=${2:-5}
root=$(cd "$(dirname "$0")/../.." && pwd)
sock=$(mktemp -u /tmp/trenvik-idle-XXXXXX.sock)
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
TRENVIK_PLC_SOCKET=$sock "$build/bin/trenvik_softplc" --run "$root/examples/blink_echo.awl" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); s0=$(date +%s.%N)
sleep "$secs"
t1=$(ticks); s1=$(date +%s.%N)
awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s0="$s0" -v s1="$s1" \
  'BEGIN { printf "trenvik_softplc idle: %.2f %% of one core over %.1f s\n", 100 * (b - a) / hz / (s1 - s0), s1 - s0 }'
