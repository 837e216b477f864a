# Installs the Debian packages that are missing, quietly.
# shellcheck shell=bash

# apt_get ARGUMENTS...: apt-get, quiet, waiting for another package manager
# (a fresh desktop's automatic updates, an apt in another console) up to 15
# minutes, and saying so in a line when it has to wait: apt itself waits
# without a word when its output goes nowhere.
apt_get() {
    local err="${TMPDIR:-/tmp}/garderobe-apt-$$.err" tries said=0 holder=""
    for tries in $(seq 180); do
        if apt-get -o DPkg::Lock::Timeout=0 -y -qq "$@" >/dev/null 2>"$err"; then
            rm -f "$err"
            return 0
        fi
        if ! grep -q "Could not get lock" "$err" || ((tries == 180)); then
            cat "$err" >&2
            rm -f "$err"
            return 1
        fi
        if ((!said)); then
            # apt names the holder: "It is held by process 1234 (unattended-upgr)".
            holder="$(sed -n 's/.*It is held by process \([0-9]*\) (\([^)]*\)).*/ (process \1, \2)/p' "$err" |
                head -n 1)"
            echo "Waiting for the package manager: another apt or dpkg$holder is using it;" \
                "going on when it is done (up to 15 minutes)."
            said=1
        fi
        sleep 5
    done
}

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
        apt_get update
        apt_get install --no-install-recommends "${missing[@]}"
    fi
}

# install_build_dependencies SOURCE: what building the Debian source package
# in SOURCE needs (its debian/control), where anything is missing.
install_build_dependencies() {
    install_missing dpkg-dev
    if ! (cd "$1" && dpkg-checkbuilddeps >/dev/null 2>&1); then
        echo "Installing the build dependencies of $1/debian/control"
        export DEBIAN_FRONTEND=noninteractive
        apt_get update
        apt_get build-dep --no-install-recommends "$1"
    fi
}
