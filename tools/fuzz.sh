#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers, build-fuzz/),
# fuzzes each for a bounded time from its seed corpus, then replays every kept regression input.
#
#   tools/fuzz.sh [seconds per target]     (default 60; FUZZ_SECONDS works too; 0 only replays)
#
# Inputs found new are kept in build-fuzz/corpus/<target>/ for the next run; a crashing input is
# written to build-fuzz/artifacts/. Once its fault is mended, copy it to tests/fuzz/regressions/<target>/.
set -euo pipefail

cd "$(dirname "$0")/.."
seconds="${1:-${FUZZ_SECONDS:-60}}"
targets=(commands fen)
jobs="$(nproc 2>/dev/null || echo 2)"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "clang++ is missing (Debian packages clang and libclang-rt-dev)" >&2
    exit 1
fi

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DORVEND_FUZZ=ON \
    -DORVEND_TESTS=OFF -DORVEND_BENCH=OFF -DORVEND_BUILD32=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/fuzz-}"

mkdir -p build-fuzz/artifacts
status=0
for target in "${targets[@]}"; do
    binary="build-fuzz/fuzz-$target"
    if [ "$seconds" -gt 0 ]; then
        corpus="build-fuzz/corpus/$target"
        mkdir -p "$corpus"
        log="build-fuzz/fuzz-$target.log"
        echo "== Fuzzing $target for $seconds s"
        # A limit per input well above the slowest legitimate one: more is a hang.
        if ! "$binary" -max_total_time="$seconds" -timeout=30 -max_len=4096 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
            "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
            echo "fuzz-$target found a fault: see $log and build-fuzz/artifacts/" >&2
            grep -E "ERROR|SUMMARY|fuzz_|Test unit written" "$log" >&2 || tail -n 40 "$log" >&2
            status=1
        fi
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
        rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
        echo "fuzz-$target: ${runs:-?} inputs in $seconds s, ${rate:-?} per second, corpus $(ls "$corpus" | wc -l) inputs"
    fi

    regressions=(tests/fuzz/regressions/"$target"/*)
    if [ -e "${regressions[0]}" ]; then
        echo "== Replaying ${#regressions[@]} kept inputs of $target"
        if ! "$binary" -timeout=30 "${regressions[@]}" >"build-fuzz/replay-$target.log" 2>&1; then
            echo "fuzz-$target fails on a kept input: see build-fuzz/replay-$target.log" >&2
            grep -E "ERROR|SUMMARY|fuzz_|Running:" "build-fuzz/replay-$target.log" | tail -n 5 >&2
            status=1
        fi
    fi
done
exit "$status"
