#!/usr/bin/env bash
# Profile-guided build of Orvend64: builds an instrumented program, runs a fixed workload with it (every
# position of the search benchmark to a fixed depth through UCI, tools/search_nps.sh), then rebuilds the
# program from the recorded profile. The plain build is not touched.
# usage: tools/pgo.sh [build directory, default build-pgo] [workload depth, default 9]
# The result is <build directory>/Orvend64; it answers exactly as the plain build does.
# It uses the newest clang whose own version of llvm-profdata and profile runtime are there (Debian
# packages clang-19, llvm-19 and libclang-rt-19-dev, or clang, llvm and libclang-rt-dev), else g++:
# with g++'s profile the program measured slower than the plain build, with clang's faster.
# ORVEND_PGO_COMPILER (g++, clang++, clang++-19...) picks one; ORVEND_PGO_FLAGS adds compiler flags to
# both builds (e.g. "-march=native" for a program that is to run on this machine only); ORVEND_PGO_LTO=ON
# adds link-time optimisation (clang needs the LLVM linker plugin for it).
set -euo pipefail

cd "$(dirname "$0")/.."
build="${1:-build-pgo}"
depth="${2:-9}"
case "$build" in
    /*) profile="$build/profile" ;;
    *) profile="$(pwd)/$build/profile" ;;
esac
extra="${ORVEND_PGO_FLAGS:-}"
lto="${ORVEND_PGO_LTO:-OFF}"

# llvm-profdata of the clang's own version, versioned or not: a profile written by one version is
# unreadable to another. Prints nothing when there is none.
profdataFor() {
    command -v "$1" >/dev/null 2>&1 || return 0
    local major
    major="$("$1" -dumpversion | cut -d. -f1)"
    if command -v "llvm-profdata-$major"; then
        return 0
    fi
    if command -v llvm-profdata >/dev/null 2>&1 &&
        llvm-profdata merge --version 2>/dev/null | grep -qE "LLVM version $major\."; then
        command -v llvm-profdata
    fi
}
# The newest clang with its llvm-profdata: on our test machine clang 19's program took 0.96 of the
# time of clang 14's.
# Whether the compiler links an instrumented program: its profile runtime is a package of its own
# (libclang-rt-19-dev beside clang-19), without which nothing links.
profileLinks() {
    local dir status
    dir="$(mktemp -d)"
    echo 'int main() { return 0; }' >"$dir/t.cpp"
    "$1" -fprofile-generate "$dir/t.cpp" -o "$dir/t" >/dev/null 2>&1 && status=0 || status=1
    rm -rf "$dir"
    return "$status"
}
newestClang() {
    local candidate
    for candidate in $(compgen -c clang++- | grep -E '^clang\+\+-[0-9]+$' | sort -t- -k2 -rn | uniq) clang++; do
        if [ -n "$(profdataFor "$candidate")" ] && profileLinks "$candidate"; then
            echo "$candidate"
            return
        fi
    done
}
compiler="${ORVEND_PGO_COMPILER:-}"
if [ -z "$compiler" ]; then
    clang="$(newestClang)"
    if [ -n "$clang" ]; then
        compiler="$clang"
    else
        compiler=g++
        echo "pgo: clang or llvm-profdata missing, using g++ (its profile measured slower than the plain build)" >&2
    fi
fi
case "$compiler" in
    *clang*)
        profdata="$(profdataFor "$compiler")"
        [ -n "$profdata" ] || { echo "pgo: llvm-profdata is missing (Debian package llvm)" >&2; exit 1; }
        generate="-fprofile-generate=$profile"
        use="-fprofile-use=$profile/merged.profdata -Wno-profile-instr-unprofiled -Wno-profile-instr-out-of-date"
        ;;
    *)
        generate="-fprofile-generate -fprofile-update=prefer-atomic -fprofile-dir=$profile"
        use="-fprofile-use -fprofile-correction -Wno-missing-profile -fprofile-dir=$profile"
        ;;
esac

configure() {
    cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=Release -DORVEND_BUILD32=OFF \
        -DORVEND_TESTS=OFF -DORVEND_BENCH=OFF -DORVEND_LTO="$lto" \
        -DCMAKE_CXX_FLAGS="$extra $1" >/dev/null
}

# 1. Instrumented program; a profile left from an earlier run would be merged into the new one. A build
#    directory made with the other compiler is started afresh, since CMake cannot switch compilers.
rm -rf "$profile"
if [ -f "$build/CMakeCache.txt" ]; then
    cached="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")"
    [ "$(basename "$cached")" = "$(basename "$compiler")" ] || rm -rf "$build"
fi
configure "$generate"
cmake --build "$build" -j2 --target Orvend64 >/dev/null

# 2. The workload: the profile is written when the program ends.
bash tools/search_nps.sh "$build/Orvend64" "$depth" >/dev/null
case "$compiler" in
    *clang*)
        compgen -G "$profile/*.profraw" >/dev/null || { echo "pgo: no profile was written" >&2; exit 1; }
        "$profdata" merge -o "$profile/merged.profdata" "$profile"/*.profraw
        ;;
    *)
        [ -n "$(find "$profile" -name '*.gcda' 2>/dev/null)" ] || { echo "pgo: no profile was written" >&2; exit 1; }
        ;;
esac

# 3. The same objects rebuilt from the profile (same build directory, so every object finds its record).
configure "$use"
cmake --build "$build" -j2 --target Orvend64 >/dev/null
echo "profile-guided program ($compiler): $build/Orvend64"
