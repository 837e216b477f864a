# Installs the Debian packages that are missing, quietly.
# shellcheck shell=bash

install_missing() {
    local package missing=()
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$package")
        fi
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        # Another apt (a fresh desktop's automatic updates) may hold the
        # package manager for minutes: wait for it, up to 15 minutes (apt
        # says whom it waits for).
        local wait=(-o DPkg::Lock::Timeout=900)
        # apt-get update does not wait for the lock of the package lists.
        local tries
        for tries in $(seq 180); do
            if apt-get "${wait[@]}" update -qq >/dev/null 2>"${TMPDIR:-/tmp}/garderobe-apt-$$.err"; then
                break
            fi
            if ! grep -q "Could not get lock" "${TMPDIR:-/tmp}/garderobe-apt-$$.err" || ((tries == 180)); then
                cat "${TMPDIR:-/tmp}/garderobe-apt-$$.err" >&2
                rm -f "${TMPDIR:-/tmp}/garderobe-apt-$$.err"
                return 1
            fi
            ((tries == 1)) && echo "The package lists are busy (another apt runs): waiting for them."
            sleep 5
        done
        rm -f "${TMPDIR:-/tmp}/garderobe-apt-$$.err"
        apt-get "${wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
}
