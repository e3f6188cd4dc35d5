#!/usr/bin/env bash
# Profile-guided build of Orvend64: builds an instrumented program, runs a fixed workload with it (every
# position of the search benchmark to a fixed depth through UCI, tools/search_nps.sh), then rebuilds the
# program from the recorded profile. The plain build is not touched.
# usage: tools/pgo.sh [build directory, default build-pgo] [workload depth, default 9]
# The result is <build directory>/Orvend64; it answers exactly as the plain build does.
# Set ORVEND_PGO_FLAGS to add compiler flags to both builds (e.g. "-march=native" for a program that is
# to run on this machine only), ORVEND_PGO_LTO=ON to add link-time optimisation (it gained nothing
# measurable where it was tried).
set -euo pipefail

cd "$(dirname "$0")/.."
build="${1:-build-pgo}"
depth="${2:-9}"
profile="$(pwd)/$build/profile"
extra="${ORVEND_PGO_FLAGS:-}"
lto="${ORVEND_PGO_LTO:-OFF}"

configure() {
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVEND_BUILD32=OFF -DORVEND_TESTS=OFF \
        -DORVEND_BENCH=OFF -DCMAKE_INTERPROCEDURAL_OPTIMIZATION="$lto" -DCMAKE_CXX_FLAGS="$extra $1" >/dev/null
}

# 1. Instrumented program; a profile left from an earlier run would be merged into the new one.
rm -rf "$profile"
configure "-fprofile-generate -fprofile-update=prefer-atomic -fprofile-dir=$profile"
cmake --build "$build" -j2 --target Orvend64 >/dev/null

# 2. The workload: the profile is written when the program ends.
bash tools/search_nps.sh "$build/Orvend64" "$depth" >/dev/null
[ -n "$(find "$profile" -name '*.gcda' 2>/dev/null)" ] || { echo "pgo: no profile was written" >&2; exit 1; }

# 3. The same objects rebuilt from the profile (same build directory, so every object finds its record).
configure "-fprofile-use -fprofile-correction -Wno-missing-profile -fprofile-dir=$profile"
cmake --build "$build" -j2 --target Orvend64 >/dev/null
echo "profile-guided program: $build/Orvend64"
