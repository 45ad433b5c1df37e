#!/usr/bin/env bash
# Runs every fuzzer: fuzz/run.sh [--long] <fuzz build dir> [seconds each]
#
# The short run (CI) gives each fuzzer a few seconds. --long runs each
# fuzzer until it has made 10 million executions (days for the parsers on
# their large inputs), with no limit on time; the seconds are then ignored.
#
# Each fuzzer starts from a copy of its seed corpus (if any) and from seeds
# of realistic size made here: the sample programs, the I/O lists and symbol
# tables, and a generated program of about 1 MiB, so the fuzzers work on
# inputs as large as the programs read, not only a few KiB. The run leaves
# the source tree untouched. Exits non-zero on the first finding.
set -euo pipefail
long=0
if [ "${1:-}" = "--long" ]; then
    long=1
    shift
fi
build=${1:?usage: fuzz/run.sh [--long] <fuzz build dir> [seconds each]}
secs=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT

# A program of about 1 MiB: many functions with networks of bit logic,
# loads and timers, and an OB 1 that calls them.
bigProgram() {
    local n
    for ((n = 1; n <= 2500; n++)); do
        printf 'FUNCTION FC %d : VOID\nBEGIN\n' "$n"
        printf 'NETWORK\nTITLE = network %d\n      U     E      %d.%d\n      UN    M     %d.%d\n      =     A      %d.%d\n      L     MW    %d\n      L     %d\n      +I\n      T     MW    %d\n      L     S5T#%dMS\n      SE    T      %d\n' \
            "$n" $((n % 8)) $((n % 8)) $((n % 200)) $((n % 8)) $((8 + n % 8)) $((n % 8)) \
            $((2 * (n % 100))) "$n" $((2 * (n % 100))) $((10 * (n % 90) + 10)) $((n % 128))
        printf 'NETWORK\nTITLE = compare\n      L     MW    %d\n      L     %d\n      >I\n      SPB   e1\n      L     0\n      T     MW    %d\ne1:   NOP   0\n' \
            $((2 * (n % 100))) $((n * 3)) $((2 * (n % 100)))
        printf 'END_FUNCTION\n\n'
    done
    printf 'ORGANIZATION_BLOCK OB 1\nBEGIN\nNETWORK\nTITLE = calls\n'
    for ((n = 1; n <= 2500; n++)); do
        printf '      CALL  FC %d\n' "$n"
    done
    printf 'END_ORGANIZATION_BLOCK\n'
}

# Seed folders of realistic size, one per input kind. The parser and the
# executing fuzzer read one or two option bytes before the text.
mkdir -p "$seeds/parser" "$seeds/exec" "$seeds/symbols" "$seeds/vartable"
bigProgram >"$seeds/big.awl"
for f in "$top"/examples/*.awl "$seeds/big.awl"; do
    name=$(basename "$f")
    { printf '\0'; cat "$f"; } >"$seeds/parser/$name"
    { printf '\0\1'; cat "$f"; } >"$seeds/exec/$name"
done
cp "$top"/examples/*.csv "$seeds/symbols/"
for f in "$top"/plants/*/*.io; do cp "$f" "$seeds/symbols/"; done
cp "$top"/examples/*.vat "$seeds/vartable/"

run() { # <fuzzer binary> <seed corpus folder, relative to fuzz/, or -> [largest input] [extra seeds]
    local bin="$build/bin/$1" work maxlen=() mode=()
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    if [ "${2:--}" != "-" ] && [ -d "$here/$2" ]; then cp -r "$here/$2/." "$work/"; fi
    if [ -n "${4:-}" ]; then cp -r "$4/." "$work/"; fi
    # Without -max_len libFuzzer keeps inputs to a few KiB at most.
    if [ -n "${3:-}" ]; then maxlen=(-max_len="$3"); fi
    if [ "$long" = 1 ]; then
        # Every length at once from the start, up to 10 M executions.
        mode=(-runs=10000000 -len_control=0)
        echo "== $1 (10 M executions${3:+, inputs up to $3 bytes})"
    else
        mode=(-max_total_time="$secs")
        echo "== $1 (${secs} s${3:+, inputs up to $3 bytes})"
    fi
    "$bin" "${mode[@]}" "${maxlen[@]}" -print_final_stats=1 "$work" 2>&1 | tail -n 12
    local status=${PIPESTATUS[0]}
    echo "largest input in the corpus: $(find "$work" -type f -printf '%s\n' | sort -n | tail -n 1) bytes"
    return "$status"
}

# One line per fuzzer:
run fuzz_linkprotocol plclink/corpus
run fuzz_modbus plclink/modbus_corpus
run fuzz_bitmapstream sprites/corpus
# The parser is fed up to 4 MiB (the largest program file read); running
# programs is slower, so the parse-and-run fuzzer stops at 1 MiB.
run fuzz_stl_parser stl/corpus 4194304 "$seeds/parser"
run fuzz_stl_exec stl/corpus 1048576 "$seeds/exec"
run fuzz_symbols stl/symbols_corpus 4194304 "$seeds/symbols"
# The program editor's highlighting, fed the parser's seeds line by line and whole.
run fuzz_stl_tokens stl/corpus 4096
# Variable table files of the soft PLC panel (1 MiB at most).
run fuzz_vartable stl/vartable_corpus 1048576 "$seeds/vartable"
# The instructor fault file (and the I/O list it names signals from).
run fuzz_faultfile trace/corpus 1048576
# Value change dumps read back for the timing diagram.
run fuzz_vcdreader trace/vcd_corpus 4194304
# Scenario files of the exercises (YAML).
run fuzz_scenario exercises/corpus
