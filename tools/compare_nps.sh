#!/usr/bin/env bash
# Developer measurement, never run by the tests: nodes per second of Orvend beside another UCI engine
# (by default Debian's glaurung), both searching the same positions to the same depth, one engine
# after the other, one thread and 64 MB of hash each, no book. Each engine's figure is the sum of the
# nodes in its last report before bestmove over the processor time the engine process used between
# "go" and "bestmove" (read from /proc, so Linux only): other work on the machine slows the clock of
# both programs but not their processor time. The ratio Orvend / other is printed last.
# usage: tools/compare_nps.sh <Orvend program> [other engine, default glaurung] [depth, default 14] [rounds, default 1]
# On a virtual machine whose processors run at different speeds (on our 2-core test machine the second
# was up to 30% slower), pin both engines to one processor: taskset -c 0 bash tools/compare_nps.sh ...
set -euo pipefail

orvend="$1"
other="${2:-$(command -v glaurung || echo /usr/games/glaurung)}"
depth="${3:-14}"
rounds="${4:-1}"

# An opening, a middlegame and an endgame from the search benchmark's list.
fens=(
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"
    "2rr2k1/1pqnbppp/p2p1n2/Pb2p3/4P3/2NNBB2/1PPQ1PPP/R2R2K1 b - - 0 1"
    "8/8/pr1ppk1p/R4pP1/8/3K2P1/P3PP2/8 b - - 0 1"
)

ticksPerSecond=$(getconf CLK_TCK)

# User plus system processor time of a process so far, in clock ticks.
cpuTicks() {
    local stat
    read -r stat <"/proc/$1/stat"
    stat="${stat##*) }"  # the fields after the command name, which may hold spaces
    set -- $stat
    echo $((${12} + ${13}))
}

# Prints "nodes milliseconds" for one engine over every position.
measure() {
    local engine="$1" nodes=0 ms=0 line last before
    coproc ENGINE { exec "$engine" 2>/dev/null; }
    local to from
    exec {to}>&"${ENGINE[1]}" {from}<&"${ENGINE[0]}"
    say() { printf '%s\n' "$1" >&"$to"; }
    say "uci"
    say "setoption name Threads value 1"
    say "setoption name Hash value 64"
    say "setoption name OwnBook value false"
    say "setoption name Ponder value false"
    say "isready"
    while read -r -u "$from" line; do [ "$line" = "readyok" ] && break; done
    for fen in "${fens[@]}"; do
        say "ucinewgame"
        say "position fen $fen"
        say "isready"
        while read -r -u "$from" line; do [ "$line" = "readyok" ] && break; done
        before=$(cpuTicks "$ENGINE_PID")
        say "go depth $depth"
        last=""
        while read -r -u "$from" line; do
            case "$line" in
                bestmove*) break ;;
                info*" nodes "*) last="$line" ;;
            esac
        done
        ms=$((ms + ($(cpuTicks "$ENGINE_PID") - before) * 1000 / ticksPerSecond))
        [ -n "$last" ] || { echo "no report with nodes from $engine" >&2; exit 1; }
        set -- $last
        while [ $# -gt 1 ]; do
            [ "$1" = nodes ] && nodes=$((nodes + $2))
            shift
        done
    done
    say "quit"
    wait "$ENGINE_PID" 2>/dev/null || true
    echo "$nodes $ms"
}

nps() { awk -v n="$1" -v ms="$2" 'BEGIN { printf "%d", n / ((ms > 0 ? ms : 1) / 1000) }'; }

for ((round = 1; round <= rounds; round++)); do
    read -r on oms < <(measure "$orvend")
    read -r gn gms < <(measure "$other")
    a=$(nps "$on" "$oms")
    b=$(nps "$gn" "$gms")
    ratio=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')
    echo "round $round: $(basename "$orvend") $on nodes in $oms ms = $a nodes/s, $(basename "$other") $gn nodes in $gms ms = $b nodes/s, ratio $ratio"
done
