#!/usr/bin/env bash
# Runs every fuzzer briefly: fuzz/run.sh <fuzz build dir> [seconds each]
# Each fuzzer starts from a copy of its seed corpus (if any), so the run
# leaves the source tree untouched. Exits non-zero on the first finding.
set -euo pipefail
build=${1:?usage: fuzz/run.sh <fuzz build dir> [seconds each]}
secs=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)

run() { # <fuzzer binary> [seed corpus folder, relative to fuzz/] [largest input in bytes]
    local bin="$build/bin/$1" work maxlen=()
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    if [ -n "${2:-}" ] && [ -d "$here/$2" ]; then cp -r "$here/$2/." "$work/"; fi
    # Without -max_len libFuzzer keeps inputs to a few KiB at most.
    if [ -n "${3:-}" ]; then maxlen=(-max_len="$3"); fi
    echo "== $1 (${secs} s${3:+, inputs up to $3 bytes})"
    "$bin" -max_total_time="$secs" "${maxlen[@]}" -print_final_stats=1 "$work" 2>&1 | tail -n 12
    return "${PIPESTATUS[0]}"
}

# One line per fuzzer:
run fuzz_linkprotocol plclink/corpus
run fuzz_modbus plclink/modbus_corpus
run fuzz_bitmapstream sprites/corpus
# The parser is fed up to 1 MiB; running programs is slower, so the
# parse-and-run fuzzer stops at 64 KiB.
run fuzz_stl_parser stl/corpus 1048576
run fuzz_stl_exec stl/corpus 65536
run fuzz_symbols stl/symbols_corpus
# The program editor's highlighting, fed the parser's seeds line by line and whole.
run fuzz_stl_tokens stl/corpus 4096
# Variable table files of the soft PLC panel.
run fuzz_vartable stl/vartable_corpus
# The instructor fault file (and the I/O list it names signals from).
run fuzz_faultfile trace/corpus
# Scenario files of the exercises (YAML).
run fuzz_scenario exercises/corpus
