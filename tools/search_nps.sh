#!/usr/bin/env bash
# Search speed of an engine program through UCI: "go depth N" on each position of the search benchmark
# (bench/search_bench.cpp), then the total nodes divided by the total search time the engine reported.
# usage: tools/search_nps.sh <engine program> [depth, default 8]
# A 32-bit program that this kernel cannot execute runs under qemu-i386 when that is installed; the
# figure is then that of the emulator and is marked so.
set -euo pipefail

engine="$1"
depth="${2:-8}"
here="$(cd "$(dirname "$0")" && pwd)"
positions="$here/../bench/search_bench.cpp"

runner=()
# An unknown switch makes the engine print its usage and end at once; 126 means it cannot run here.
set +e
"$engine" -probe </dev/null >/dev/null 2>&1
status=$?
set -e
if [ "$status" -eq 126 ]; then
    if command -v qemu-i386 >/dev/null 2>&1; then
        runner=(qemu-i386 -L /)
    else
        echo "cannot execute $engine on this machine and no qemu-i386" >&2
        exit 77
    fi
fi

mapfile -t fens < <(sed -n '/benchPositions\[\] = {/,/^};/p' "$positions" | grep -o '"[^"]*"' | tr -d '"')
[ "${#fens[@]}" -gt 0 ] || { echo "no positions found in $positions" >&2; exit 1; }

coproc ENGINE { "${runner[@]}" "$engine" 2>/dev/null; }
exec {to}>&"${ENGINE[1]}" {from}<&"${ENGINE[0]}"

say() { printf '%s\n' "$1" >&"$to"; }
say "uci"
say "setoption name OwnBook value false"
say "isready"
while read -r -u "$from" line; do [ "$line" = "readyok" ] && break; done

total_nodes=0
total_ms=0
for fen in "${fens[@]}"; do
    say "position fen $fen"
    say "go depth $depth"
    last=""
    while read -r -u "$from" line; do
        case "$line" in
            "info depth $depth time "*) last="$line" ;;
            bestmove*) break ;;
        esac
    done
    [ -n "$last" ] || { echo "no depth $depth report for $fen" >&2; exit 1; }
    set -- $last
    # info depth D time T nodes N ...
    total_ms=$((total_ms + $5))
    total_nodes=$((total_nodes + $7))
done
say "quit"
wait "$ENGINE_PID" 2>/dev/null || true

seconds=$(awk -v ms="$total_ms" 'BEGIN { printf "%.3f", (ms > 0 ? ms : 1) / 1000 }')
nps=$(awk -v n="$total_nodes" -v ms="$total_ms" 'BEGIN { printf "%d", n / ((ms > 0 ? ms : 1) / 1000) }')
echo "$(basename "$engine"): ${#fens[@]} positions, depth $depth: $total_nodes nodes in $seconds s = $nps nodes/s${runner:+ (under ${runner[*]})}"
