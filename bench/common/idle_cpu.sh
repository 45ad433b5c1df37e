#!/usr/bin/env bash
# CPU time of a trainer and the simulated PLC program running its sample program,
# connected to each other, in one or more states of the plant. The trainer is
# an idle program (idle_<plant>_trainer) that builds the trainer's windows as
# the real program does and connects and drives them by itself; it prints
# "ready" once the plant is in the state asked for.
#   bench/common/idle_cpu.sh BUILD_DIR SECONDS IDLE_PROGRAM STL_PROGRAM MODE:GOAL...
# PLC_OPTIONS, if set, adds options for the simulated PLC (e.g. --clock-memory=100).
# Runs with the offscreen platform unless DISPLAY is set (e.g. under xvfb-run).
set -euo pipefail
build=${1:?build dir}
secs=${2:?seconds}
idle=${3:?idle program}
program=${4:?STL program}
shift 4
root=$(cd "$(dirname "$0")/../.." && pwd)
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
hz=$(getconf CLK_TCK)
work=$(mktemp -d /tmp/trenvik-idle-XXXXXX)
plc=
trainer=
stop() {
    [ -z "$trainer" ] || kill "$trainer" 2>/dev/null || true
    [ -z "$plc" ] || kill "$plc" 2>/dev/null || true
    wait 2>/dev/null || true
    trainer=
    plc=
}
trap 'stop; rm -rf "$work"' EXIT

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

measure() {
    local mode=$1 goal=$2
    export TRENVIK_PLC_SOCKET=$work/plc-$mode.sock
    "$build/bin/trenvik_softplc" --run ${PLC_OPTIONS:-} "$root/examples/$program" 2>"$work/plc-$mode.err" &
    plc=$!
    for _ in $(seq 50); do [ -S "$TRENVIK_PLC_SOCKET" ] && break; sleep 0.1; done
    "$build/bin/$idle" "$mode" --link=softplc >"$work/$mode.out" 2>"$work/$mode.err" &
    trainer=$!
    for _ in $(seq 300); do
        grep -q '^ready' "$work/$mode.out" && break
        kill -0 "$trainer" 2>/dev/null || break
        sleep 0.1
    done
    grep -q '^ready' "$work/$mode.out" || {
        echo "$mode: the trainer did not get ready" >&2
        cat "$work/$mode.err" "$work/plc-$mode.err" >&2
        exit 1
    }
    sleep 1
    local p0 t0 s0 p1 t1 s1
    p0=$(ticks "$plc"); t0=$(ticks "$trainer"); s0=$(date +%s.%N)
    sleep "$secs"
    p1=$(ticks "$plc"); t1=$(ticks "$trainer"); s1=$(date +%s.%N)
    awk -v m="$mode" -v g="$goal" -v st="$(cut -d' ' -f2- "$work/$mode.out" | head -1)" \
        -v p0="$p0" -v p1="$p1" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v s0="$s0" -v s1="$s1" \
        'BEGIN { d = s1 - s0; tr = 100 * (t1 - t0) / hz / d; pl = 100 * (p1 - p0) / hz / d;
                 printf "%-8s trainer %.2f %% + simulated PLC %.2f %% = %.2f %% of one core (goal < %s %%) over %.1f s, %s\n",
                        m, tr, pl, tr + pl, g, d, st }'
    stop
}

for m in "$@"; do
    measure "${m%%:*}" "${m#*:}"
done
