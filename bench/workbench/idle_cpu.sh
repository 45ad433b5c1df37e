#!/usr/bin/env bash
# CPU time and wake-ups of the basic trainer with the simulated PLC inside
# it (--link=embedded, the default) running the sample program, connected,
# the plant at rest (power on, nothing moving), its CPU panel open as at the
# first start. Runs RUNS times (default 5) and prints each run and the median.
#   bench/workbench/idle_cpu.sh BUILD_DIR [SECONDS] [RUNS]
# Goal: median below 0.8 % of one core.
# Runs with the offscreen platform unless DISPLAY is set (e.g. under xvfb-run).
set -euo pipefail
build=${1:?build dir}
secs=${2:-10}
runs=${3:-5}
[ -n "${DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
hz=$(getconf CLK_TCK)
work=$(mktemp -d /tmp/trenvik-idle-XXXXXX)
# Settings of its own: the first start's layout, the sample program.
export XDG_CONFIG_HOME=$work/config
trainer=
stop() {
    [ -z "$trainer" ] || kill "$trainer" 2>/dev/null || true
    wait 2>/dev/null || true
    trainer=
}
trap 'stop; rm -rf "$work"' EXIT

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Context switches of every thread: each is a wake-up of the process.
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { s += $2 } END { print s }'
}

results=()
for r in $(seq "$runs"); do
    "$build/bin/idle_basic_trainer" rest >"$work/out" 2>"$work/err" &
    trainer=$!
    for _ in $(seq 300); do
        grep -q '^ready' "$work/out" && break
        kill -0 "$trainer" 2>/dev/null || break
        sleep 0.1
    done
    grep -q '^ready' "$work/out" || { echo "the trainer did not get ready" >&2; cat "$work/err" >&2; exit 1; }
    sleep 1
    t0=$(ticks "$trainer"); w0=$(switches "$trainer"); s0=$(date +%s.%N)
    sleep "$secs"
    t1=$(ticks "$trainer"); w1=$(switches "$trainer"); s1=$(date +%s.%N)
    line=$(awk -v t0="$t0" -v t1="$t1" -v w0="$w0" -v w1="$w1" -v s0="$s0" -v s1="$s1" -v hz="$hz" \
        'BEGIN { d = s1 - s0; printf "%.2f %.1f", 100 * (t1 - t0) / hz / d, (w1 - w0) / d }')
    echo "run $r: trainer with its PLC ${line% *} % of one core, ${line#* } wake-ups/s"
    results+=("$line")
    stop
done
printf '%s\n' "${results[@]}" | sort -n | awk -v n="$runs" '
    { cpu[NR] = $1; wk[NR] = $2 }
    END { m = int((n + 1) / 2); printf "median of %d: %.2f %% of one core (goal < 0.8 %%), %.1f wake-ups/s\n", n, cpu[m], wk[m] }'
