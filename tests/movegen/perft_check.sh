#!/bin/sh
# Runs a perft program on one position and compares its closing "nodes" line with the expected count.
# usage: perft_check.sh <perft program> <FEN> <depth> <expected nodes>
# A kernel without 32-bit support cannot execute the 32-bit build: it then runs under qemu-i386 when
# that is installed, and is otherwise reported as skipped (exit 77).
runner=""
"$1" >/dev/null 2>&1
if [ $? -eq 126 ]; then
    if command -v qemu-i386 >/dev/null 2>&1; then
        runner="qemu-i386 -L /"
    else
        echo "cannot execute $1 on this machine and no qemu-i386: skipped"
        exit 77
    fi
fi
result=$($runner "$1" "$2" "$3" | tail -n 1)
if [ "$result" != "nodes $4" ]; then
    echo "depth $3 of \"$2\": got \"$result\", expected \"nodes $4\""
    exit 1
fi
echo "$result${runner:+ (under $runner)}"
