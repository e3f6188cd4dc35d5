#!/usr/bin/env bash
# Makes the Debian packages from a built directory (cpack -G DEB) and checks what a user gets: the
# packages' names, architecture, dependencies and files, the manual page rendered by man without
# warnings, the installed engines answering "uci", and that cmake --install installs the same files.
# usage: tools/check_package.sh [build directory, default build]
set -euo pipefail

cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
arch="$(dpkg --print-architecture)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # man may read the page as an unprivileged user

fail() {
    echo "check_package: $*" >&2
    exit 1
}

# The 32-bit program, and with it the package orvend32, exists where the build could make it.
with32=0
if grep -q '^ORVEND_BUILD32:BOOL=ON' "$build/CMakeCache.txt" &&
    grep -q '^ORVEND_M32_WORKS:INTERNAL=1' "$build/CMakeCache.txt"; then
    with32=1
fi

rm -f "$build"/orvend_*.deb "$build"/orvend32_*.deb
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
packages=(orvend)
if [ "$with32" -eq 1 ]; then packages+=(orvend32); fi
shopt -s nullglob
made=("$build"/orvend*.deb)
shopt -u nullglob
[ "${#made[@]}" -eq "${#packages[@]}" ] || fail "cpack made ${made[*]:-nothing}, expected: ${packages[*]}"

# The engine's own version, as "id name" gives it ("Orvend64 2.03 DC" -> 2.03).
reply="$(printf 'uci\nquit\n' | timeout 60 "$build/Orvend64" 2>/dev/null)"
version="$(sed -n 's/^id name Orvend64 \([0-9][0-9.]*\) .*/\1/p' <<<"$reply")"
[ -n "$version" ] || fail "no version in the built engine's answer to uci: $reply"

# field <deb> <name>: one control field.
field() { dpkg-deb -f "$1" "$2"; }

# Dependency names without versions, sorted, one line.
dependNames() { tr ',' '\n' <<<"$1" | sed 's/(.*)//; s/^ *//; s/ *$//' | grep -v '^$' | sort | tr '\n' ' '; }

# contents <deb>: mode, owner, path and link target of everything but directories.
contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { line = $1 " " $2 " " $6; if (NF > 6) line = line " " $7 " " $8; print line }' | sort; }

root="$work/root"
mkdir -p "$root"
for package in "${packages[@]}"; do
    deb="$build/${package}_${version}_${arch}.deb"
    [ -f "$deb" ] || fail "no $deb among: ${made[*]}"
    [ "$(field "$deb" Package)" = "$package" ] || fail "$deb: Package is $(field "$deb" Package)"
    [ "$(field "$deb" Version)" = "$version" ] || fail "$deb: Version is $(field "$deb" Version)"
    [ "$(field "$deb" Architecture)" = "$arch" ] || fail "$deb: Architecture is $(field "$deb" Architecture)"
    [ "$(field "$deb" Section)" = "games" ] || fail "$deb: Section is $(field "$deb" Section)"
    field "$deb" Maintainer | grep -q '<.*@.*>' || fail "$deb: no maintainer address"
    depends="$(field "$deb" Depends)"
    if [ "$package" = orvend ]; then
        expected="libc6 libgcc-s1 libstdc++6 "
        wanted="-rwxr-xr-x root/root ./usr/games/Orvend64
-rw-r--r-- root/root ./usr/share/man/man6/orvend.6.gz
lrwxrwxrwx root/root ./usr/games/orvend -> Orvend64
lrwxrwxrwx root/root ./usr/share/man/man6/Orvend64.6.gz -> orvend.6.gz"
    else
        expected="lib32gcc-s1 lib32stdc++6 libc6-i386 orvend "
        grep -q "orvend (= $version)" <<<"$depends" || fail "$deb does not depend on orvend $version: $depends"
        wanted="-rwxr-xr-x root/root ./usr/games/Orvend32
lrwxrwxrwx root/root ./usr/share/man/man6/Orvend32.6.gz -> orvend.6.gz"
    fi
    [ "$(dependNames "$depends")" = "$expected" ] || fail "$deb: Depends is \"$depends\", expected only $expected"
    got="$(contents "$deb")"
    [ "$got" = "$(sort <<<"$wanted")" ] || fail "$deb holds:
$got
expected:
$wanted"
    dpkg-deb -x "$deb" "$root"
done

# The manual page: rendered without a warning, by man and by groff with all warnings on.
page="$root/usr/share/man/man6/orvend.6.gz"
for name in orvend Orvend64 $([ "$with32" -eq 1 ] && echo Orvend32); do
    [ -e "$root/usr/share/man/man6/$name.6.gz" ] || fail "manual page $name.6.gz leads nowhere"
done
MANWIDTH=80 MAN_DISABLE_SECCOMP=1 man --warnings -l "$page" >"$work/man.txt" 2>"$work/man.err" </dev/null ||
    { cat "$work/man.err" >&2; fail "man -l failed on the manual page"; }
[ ! -s "$work/man.err" ] || { cat "$work/man.err" >&2; fail "man -l warns about the manual page"; }
grep -q '^ORVEND(6)' "$work/man.txt" || fail "man -l rendered no page headed ORVEND(6)"
for heading in SYNOPSIS SWITCHES "ENGINE OPTIONS" "OPENING BOOK" SELF-TEST "EXIT STATUS" FILES; do
    grep -qx "$heading" "$work/man.txt" || fail "the manual page has no section $heading"
done
gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>"$work/groff.err" || true
[ ! -s "$work/groff.err" ] || { cat "$work/groff.err" >&2; fail "groff warns about the manual page"; }

# The installed engines answer uci with their identity. A kernel without 32-bit support runs the
# 32-bit program under qemu-i386 when that is installed.
checkUci() {
    local program="$1" name="$2" runner=() rc=0 answer
    "$program" -noSuchSwitch >/dev/null 2>&1 </dev/null || rc=$?
    if [ "$rc" -eq 126 ]; then
        if command -v qemu-i386 >/dev/null 2>&1; then
            runner=(qemu-i386 -L /)
        else
            echo "cannot execute $program on this machine and no qemu-i386: not run"
            return 0
        fi
    fi
    answer="$(printf 'uci\nquit\n' | timeout 60 "${runner[@]}" "$program" 2>/dev/null)" ||
        fail "$program ended with an error on uci and quit"
    grep -qx "id name $name" <<<"$answer" || fail "$program does not say \"id name $name\": $answer"
    grep -qx "id author Brannoch, Teodric" <<<"$answer" || fail "$program names no author: $answer"
    grep -qx "uciok" <<<"$answer" || fail "$program does not end its answer to uci with uciok"
}
checkUci "$root/usr/games/Orvend64" "Orvend64 $version DC"
checkUci "$root/usr/games/orvend" "Orvend64 $version DC"
if [ "$with32" -eq 1 ]; then checkUci "$root/usr/games/Orvend32" "Orvend32 $version JA"; fi

# cmake --install into a staging directory gives the same files as the packages together.
tree() { (cd "$1" && find . -mindepth 1 ! -type d -printf '%y %p %l\n' | sort); }
DESTDIR="$work/staged" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }
[ "$(tree "$work/staged")" = "$(tree "$root")" ] || fail "cmake --install installs
$(tree "$work/staged")
but the packages hold
$(tree "$root")"

echo "Packages checked: $(cd "$build" && ls orvend*.deb | tr '\n' ' ')"
