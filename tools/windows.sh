#!/usr/bin/env bash
# Builds the Windows programs on Linux with Debian's MinGW-w64 compilers: build-win64/Orvend64.exe
# (x86-64) and build-win32/Orvend32.exe (x86), each linked statically so that it runs alone.
# Installs the compilers (g++-mingw-w64-x86-64-posix, g++-mingw-w64-i686-posix) when missing and
# running as root.
# usage: tools/windows.sh
set -euo pipefail

cd "$(dirname "$0")/.."
jobs="$(nproc 2>/dev/null || echo 2)"

source tools/packages.sh
installMissing cmake g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix || exit 1

for pair in "x86_64 build-win64 Orvend64" "i686 build-win32 Orvend32"; do
    read -r arch dir program <<<"$pair"
    cmake --no-warn-unused-cli -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$arch.cmake" >/dev/null
    cmake --build "$dir" -j "$jobs" --target "$program"
    echo "Built $dir/$program.exe"
done
