#!/usr/bin/env bash
# Builds the Windows programs (tools/windows.sh) and checks them under Wine against the Linux
# Orvend64: the uci listing, searches to a fixed depth (same lines, nodes, scores and moves), isready
# and stop during a search, the self-test table byte for byte, the opening book by Windows paths and
# the log file. Orvend32.exe is checked the same way where 32-bit Wine can be installed (i386
# multiarch, package wine32); elsewhere only its build is checked.
# Installs wine64 (and tries wine32) when missing and running as root. Needs no display and no input.
# usage: [ORVEND_WINE32=0] tools/test_windows.sh
set -euo pipefail

cd "$(dirname "$0")/.."
root="$PWD"
jobs="$(nproc 2>/dev/null || echo 2)"

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
fail() { echo "test_windows: $*" >&2; exit 1; }

bash tools/windows.sh
source tools/packages.sh

if ! installed wine64; then
    [ "$(id -u)" -eq 0 ] || fail "wine64 is missing (install it as root)"
    echo "Installing: wine64"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends wine64
fi
# 32-bit Wine needs the i386 architecture; when the mirror or the machine cannot give it, the
# architecture is taken away again and Orvend32.exe is only built. ORVEND_WINE32=0 skips the attempt,
# and so does a kernel that cannot run 32-bit programs (Wine's packages would install but not start).
if kernelRefuses32; then
    echo "test_windows: this kernel cannot run 32-bit programs; Orvend32.exe is built but not run"
elif ! installed wine32 && [ "$(id -u)" -eq 0 ] && [ "${ORVEND_WINE32:-1}" != 0 ]; then
    echo "Installing: wine32 (i386)"
    added=""
    dpkg --print-foreign-architectures | grep -qx i386 || { dpkg --add-architecture i386 && added=yes; }
    export DEBIAN_FRONTEND=noninteractive
    if ! { apt-get update -q && apt-get install -y -q --no-install-recommends wine32; }; then
        echo "test_windows: wine32 cannot be installed here; Orvend32.exe is built but not run"
        if [ -n "$added" ]; then
            dpkg --remove-architecture i386 || true
            apt-get update -q || true
        fi
    fi
fi

# The Linux program whose answers the Windows programs must repeat.
if [ ! -f build-plain/CMakeCache.txt ]; then
    cmake -S . -B build-plain -DCMAKE_BUILD_TYPE=Release -DORVEND_TESTS=OFF -DORVEND_BENCH=OFF >/dev/null
fi
cmake --build build-plain -j "$jobs" --target Orvend64 >/dev/null
linux="$root/build-plain/Orvend64"

# A Wine prefix of our own, made afresh; no display, no Mono or Gecko installers.
work="$root/build-wine"
rm -rf "$work"
mkdir -p "$work"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=""
wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wine64" ] || wine64="$(command -v wine64)"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
timeout 300 "$wine64" wineboot --init >"$work/wineboot.log" 2>&1 </dev/null || true
timeout 120 "$wineserver" -w || true
# One server for all the runs below, kept until the end: a program started just as the server of the
# run before shuts down could fail to connect.
"$wineserver" -p

# The name of a file under the work directory as a Windows program sees it (drive Z: is /).
windowsPath() { printf 'Z:%s' "${1//\//\\}"; }

# The search lines that do not depend on the clock: no times, no speeds, no current moves.
searchLines() {
    tr -d '\r' | grep -E '^(info depth|info nodes|bestmove)' | sed -E 's/ time [0-9]+//; s/ nps [0-9]+//'
}

# Every line of the file ends in CR LF, and there is at least one.
crlfOnly() {
    [ -s "$1" ] && [ -z "$(tail -c 1 "$1" | tr -d '\n')" ] && ! grep -qv $'\r$' "$1"
}

# Runs a Windows program with the given input text, in the given directory. Wine's own messages go
# to wine.log there and are shown when the run fails.
runWindows() {
    local exe="$1" input="$2" dir="$3" status=0
    shift 3
    (cd "$dir" && printf '%s' "$input" | timeout 600 "$wine64" "$exe" "$@" 2>>"$dir/wine.log") || status=$?
    if [ "$status" -ne 0 ]; then
        echo "test_windows: $(basename "$exe") $* ended with status $status; Wine's messages:" >&2
        tail -n 20 "$dir/wine.log" >&2
    fi
    return "$status"
}

checkProgram() {
    local exe="$1" name="$2" version="$3"
    local dir="$work/$name"
    mkdir -p "$dir"
    echo "== $name.exe under Wine"

    # Identity and options: the Linux replies with the program's own name, every line ending in CR LF,
    # to input in CR LF and LF lines, with a name too long for an option and a line longer than the
    # reader's buffer, which is passed on in pieces: its last piece is an "isready" of its own.
    local long input
    long="$(printf 'x%.0s' $(seq 1 8190))isready"
    input=$'uci\r\nsetoption name '"${long:0:2000}"$' value 1\r\nisready\n'"$long"$'\nisready\r\nquit\n'
    runWindows "$exe" "$input" "$dir" >"$dir/uci.txt"
    crlfOnly "$dir/uci.txt" || fail "$name: the uci reply is empty or not in CR LF lines"
    grep -qx "id name $name $version"$'\r' "$dir/uci.txt" || fail "$name: no 'id name $name $version'"
    printf '%s' "$input" | "$linux" 2>/dev/null | sed "s/^id name Orvend64 2.03 DC\$/id name $name $version/" >"$dir/uci-linux.txt"
    [ "$(grep -c '^readyok' "$dir/uci-linux.txt")" -eq 3 ] || fail "the Linux program does not answer isready three times"
    tr -d '\r' <"$dir/uci.txt" | cmp -s - "$dir/uci-linux.txt" ||
        { diff <(tr -d '\r' <"$dir/uci.txt") "$dir/uci-linux.txt" >&2; fail "$name: the uci replies differ from Linux"; }

    # Fixed-depth searches in one session: the same lines, node counts, scores and moves as on Linux.
    local session
    session=$'uci\nisready\nposition startpos\ngo depth 9\n'
    session+=$'position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5\ngo depth 9\n'
    session+=$'position fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 0 9\ngo depth 8\n'
    session+=$'position fen 8/5pk1/6p1/8/3K4/8/5PPP/8 w - - 0 1\ngo depth 12\n'
    session+=$'position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\ngo depth 6\n'
    runWindows "$exe" "$session" "$dir" | searchLines >"$dir/searches.txt"
    printf '%s' "$session" | "$linux" 2>/dev/null | searchLines >"$dir/searches-linux.txt"
    [ "$(grep -c '^bestmove [a-h][1-8][a-h][1-8]' "$dir/searches.txt")" -eq 5 ] ||
        fail "$name: not five bestmove lines"
    grep -q '^bestmove d1d8' "$dir/searches.txt" ||
        fail "$name: did not find the mate in one"
    cmp -s "$dir/searches.txt" "$dir/searches-linux.txt" ||
        { diff "$dir/searches.txt" "$dir/searches-linux.txt" >&2; fail "$name: the searches differ from Linux"; }

    # isready and stop reach a running search: readyok before any bestmove, then bestmove after stop,
    # all while the input is still open.
    rm -f "$dir/in"
    mkfifo "$dir/in"
    (cd "$dir" && exec timeout 300 "$wine64" "$exe" <in >"$dir/live.txt" 2>/dev/null) &
    local engine=$!
    exec 3>"$dir/in"
    waitFor() {
        local i
        for i in $(seq 1 600); do
            grep -q "$1" "$dir/live.txt" 2>/dev/null && return 0
            sleep 0.1
        done
        return 1
    }
    printf 'uci\n' >&3
    waitFor '^uciok' || fail "$name: no uciok"
    printf 'position startpos\ngo infinite\n' >&3
    waitFor '^info depth 6 ' || fail "$name: the infinite search does not report"
    printf 'isready\n' >&3
    waitFor '^readyok' || fail "$name: isready is not served during the search"
    ! grep -q '^bestmove' "$dir/live.txt" || fail "$name: the infinite search ended on its own"
    printf 'stop\n' >&3
    waitFor '^bestmove [a-h][1-8][a-h][1-8]' || fail "$name: stop does not end the search"
    printf 'quit\n' >&3
    exec 3>&-
    wait "$engine" || fail "$name: quit did not end the program with status 0"

    # The self-test table, byte for byte the stored one, in CR LF lines.
    runWindows "$exe" "" "$dir" -makeTestData </dev/null >"$dir/table.txt"
    tail -n +4 src/shell/testdata.cpp | sed 's/$/\r/' | cmp -s - "$dir/table.txt" ||
        { diff <(tail -n +4 src/shell/testdata.cpp) <(tr -d '\r' <"$dir/table.txt") >&2 | head -20
          fail "$name: -makeTestData differs from the stored table"; }

    # Books: orvend.bin in the working directory, then books named by Windows paths with a drive
    # letter, backslashes, a blank and (in UTF-8, as front ends send it) a letter beyond ASCII.
    # One entry each for the start position: e2e4, d2d4, c2c4.
    mkdir -p "$dir/play" "$dir/my books"
    local key='\x46\x3b\x96\x18\x16\x91\xfc\x9c'
    printf "$key"'\x03\x1c\x00\x01\x00\x00\x00\x00' >"$dir/play/orvend.bin"
    printf "$key"'\x02\xdb\x00\x01\x00\x00\x00\x00' >"$dir/my books/start.bin"
    printf "$key"'\x02\x9a\x00\x01\x00\x00\x00\x00' >"$dir/my books/öffnung.bin"
    local books
    books=$'position startpos\ngo depth 5\n'
    books+="setoption name Book File value $(windowsPath "$dir/my books/start.bin")"$'\n'
    books+=$'position startpos\ngo depth 5\n'
    books+="setoption name Book File value $(windowsPath "$dir/my books/öffnung.bin")"$'\n'
    books+=$'position startpos\ngo depth 5\n'
    runWindows "$exe" "$books" "$dir/play" -log "$(windowsPath "$dir/play/engine.log")" | tr -d '\r' >"$dir/books.txt"
    [ "$(grep '^bestmove' "$dir/books.txt" | tr '\n' ' ')" = "bestmove e2e4 bestmove d2d4 bestmove c2c4 " ] ||
        { cat "$dir/books.txt" >&2; fail "$name: the book moves are not e2e4, d2d4, c2c4"; }
    grep -qxF "info string book file is $(windowsPath "$dir/my books/start.bin")" "$dir/books.txt" ||
        fail "$name: the Book File reply does not name the path as given"
    [ -f "$dir/play/engine.log" ] || fail "$name: no log file"
    grep -q '^book: e2e4' "$dir/play/engine.log" && grep -q '^book: c2c4' "$dir/play/engine.log" ||
        fail "$name: the log has no book records"
    crlfOnly "$dir/play/engine.log" || fail "$name: the log is not in CR LF lines"
    echo "$name.exe: uci, searches, isready and stop, self-test table, books and log as on Linux"
}

# Console programs for the right processors (captured first: grep -q would cut objdump's pipe short).
headers="$(x86_64-w64-mingw32-objdump -p build-win64/Orvend64.exe)"
grep -q 'file format pei-x86-64' <<<"$headers" && grep -q '(Windows CUI)' <<<"$headers" ||
    fail "Orvend64.exe is no x86-64 Windows console program"
headers="$(i686-w64-mingw32-objdump -p build-win32/Orvend32.exe)"
grep -q 'file format pei-i386' <<<"$headers" && grep -q '(Windows CUI)' <<<"$headers" ||
    fail "Orvend32.exe is no x86 Windows console program"
checkProgram "$root/build-win64/Orvend64.exe" Orvend64 "2.03 DC"
# Orvend32.exe runs where 32-bit Wine is installed and its loader starts.
if installed wine32 && /usr/lib/wine/wine --version >/dev/null 2>&1; then
    checkProgram "$root/build-win32/Orvend32.exe" Orvend32 "2.03 JA"
else
    echo "== Orvend32.exe not run: no 32-bit Wine that runs on this machine"
fi
echo "== Windows programs passed"
