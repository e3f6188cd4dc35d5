#!/usr/bin/env bash
# Sourced by the build scripts: installs the Debian packages among those named that are missing.
# installMissing PACKAGE...: as root, installs what is missing; otherwise names it on stderr and
# returns 1 (a failed installation ends the script), leaving the caller to decide whether it can go on without.
installMissing() {
    local package missing=()
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    [ "${#missing[@]}" -gt 0 ] || return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages (install them as root): ${missing[*]}" >&2
        return 1
    fi
    echo "Installing: ${missing[*]}"
    # A failed installation ends the calling script, whatever it does with a 1 from here.
    DEBIAN_FRONTEND=noninteractive apt-get update -q || exit 1
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" || exit 1
}

# kernelRefuses32: whether a 32-bit program, built with g++ -m32, fails to start here (some virtual
# machines' kernels cannot run them). Without a 32-bit compiler the answer is no.
kernelRefuses32() {
    local probe refused=1
    probe="$(mktemp -d)"
    printf 'int main() { return 0; }\n' >"$probe/probe.cpp"
    if g++ -m32 "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null && ! "$probe/probe" 2>/dev/null; then refused=0; fi
    rm -rf "$probe"
    return "$refused"
}
