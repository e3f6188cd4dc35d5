#!/usr/bin/env bash
# Builds Orvend and runs every test: a Release build with all tests (long ones included) and the
# Debian packages made from it (tools/check_package.sh), a build with address and undefined-behaviour
# sanitizers that runs all but the long tests, the session tests under the thread sanitizer, and a
# bounded fuzzing run of each fuzz target with clang (FUZZ_SECONDS per target, 60 unless set); last
# the Windows programs, cross-compiled and run under Wine.
set -euo pipefail

cd "$(dirname "$0")/.."
jobs="$(nproc 2>/dev/null || echo 2)"

# Tools and libraries the build needs; installed only when missing.
source tools/packages.sh
# Without root the missing ones are named and the steps that need them fail on their own.
installMissing cmake g++ g++-multilib libgtest-dev libbenchmark-dev polyglot clang libclang-rt-dev dpkg-dev man-db || true

# Some kernels cannot run 32-bit programs; the 32-bit tests then run under the user-mode emulator.
if kernelRefuses32; then
    if ! command -v qemu-i386 >/dev/null 2>&1; then
        if [ "$(id -u)" -eq 0 ]; then
            echo "This kernel cannot run 32-bit programs: installing qemu-user to run them"
            export DEBIAN_FRONTEND=noninteractive
            apt-get update -q
            apt-get install -y -q --no-install-recommends qemu-user
        else
            echo "This kernel cannot run 32-bit programs and qemu-user is missing (install it as root)" >&2
        fi
    fi
fi

echo "== The engine alone, as the README builds it on a machine with only cmake and g++"
rm -rf build-plain && mkdir build-plain
cmake -S . -B build-plain -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >build-plain/configure.log
grep -q "GoogleTest not found (Debian package libgtest-dev" build-plain/configure.log ||
    { echo "no message about the missing GoogleTest" >&2; exit 1; }
grep -q "Google Benchmark not found (Debian package libbenchmark-dev" build-plain/configure.log ||
    { echo "no message about the missing Google Benchmark" >&2; exit 1; }
cmake --build build-plain -j "$jobs" --target Orvend64
reply="$(printf 'uci\nquit\n' | ./build-plain/Orvend64)"
grep -qx "id name Orvend64 2.03 DC" <<<"$reply" && grep -qx "uciok" <<<"$reply" ||
    { echo "the engine built without the test libraries does not answer uci:" >&2; echo "$reply" >&2; exit 1; }

echo "== Release build and all tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== Debian package and installation"
bash tools/check_package.sh build

echo "== Sanitizer build and the tests not labelled slow"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Release -DORVEND_SANITIZE=ON -DORVEND_BUILD32=OFF -DORVEND_BENCH=OFF
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest --output-on-failure -j "$jobs" -LE slow)

echo "== Thread-sanitizer build and the session tests"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEND_TSAN=ON -DORVEND_BUILD32=OFF -DORVEND_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target orvend-tests-shell orvend-tests-search
(cd build-tsan && ctest --output-on-failure -j "$jobs" -L tsan)

echo "== Fuzzing"
bash tools/fuzz.sh "${FUZZ_SECONDS:-60}"

echo "== Windows programs under Wine"
bash tools/test_windows.sh

echo "== All tests passed"
