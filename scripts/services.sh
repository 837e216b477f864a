# Services for the tests, started and stopped by scripts/test.sh.
# shellcheck shell=bash
#
# A private CUPS server: its own configuration, spool and socket in a folder
# made anew by mktemp for each start (GARDEROBE_CUPS_DIR names it while it
# runs), so the machine's own print system is not touched and no name in
# /tmp that another account could have made first is trusted. The tests
# reach it through CUPS_SERVER (its socket) and GARDEROBE_CUPS_OUT (where
# cups-pdf writes) and add their queues themselves.
# Its programs are the system's, with two backends more: garderobe-paperout,
# a receipt printer that has run out of paper (it says so, as printers'
# backends do, and fails the job, which stops the queue), and garderobe-null,
# a printer that takes every job.

garderobe_cups_started="" # the folder this shell's start made: the only one its stop removes

start_test_cups() {
    stop_test_cups
    local dir
    dir="$(mktemp -d "${TMPDIR:-/tmp}/garderobe-test-cups.XXXXXX")"
    garderobe_cups_started="$dir"
    export GARDEROBE_CUPS_DIR="$dir"
    mkdir -p "$dir/root/ppd" "$dir/root/ssl" "$dir/spool" "$dir/tmp" "$dir/cache" "$dir/state" "$dir/out" \
        "$dir/bin/backend"
    chmod 755 "$dir" "$dir/root" "$dir/out" "$dir/bin" "$dir/bin/backend"
    chmod 1777 "$dir/tmp"
    local part
    for part in /usr/lib/cups/*; do
        [[ "$part" == */backend ]] || ln -s "$part" "$dir/bin/"
    done
    for part in /usr/lib/cups/backend/*; do
        ln -s "$part" "$dir/bin/backend/"
    done
    cat >"$dir/bin/backend/garderobe-paperout" <<'BACKEND'
#!/bin/sh
# Without arguments a backend lists the devices it finds: none.
[ $# -eq 0 ] && exit 0
echo "STATE: +media-empty-error" >&2
echo "ERROR: Kein Papier" >&2
exit 1
BACKEND
    chmod 755 "$dir/bin/backend/garderobe-paperout"
    # A printer that takes every job and prints it nowhere: for queues whose
    # driver makes no PDF (a label printer's raster).
    cat >"$dir/bin/backend/garderobe-null" <<'BACKEND'
#!/bin/sh
[ $# -eq 0 ] && exit 0
cat >/dev/null
exit 0
BACKEND
    chmod 755 "$dir/bin/backend/garderobe-null"
    cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
DefaultAuthType None
WebInterface No
Browsing No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess all
  JobPrivateValues none
  SubscriptionPrivateAccess all
  SubscriptionPrivateValues none
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir/root
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/error_log
AccessLog $dir/access_log
PageLog $dir/page_log
SystemGroup root
Sandboxing Relaxed
ServerBin $dir/bin
CONF
    cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/cupsd.out" 2>&1 &
    echo $! >"$dir/cupsd.pid"
    local tries
    for tries in $(seq 100); do
        [[ -S "$dir/cups.sock" ]] && break
        sleep 0.05
    done
    if [[ ! -S "$dir/cups.sock" ]]; then
        echo "warning: the test CUPS server did not start; print tests will skip" >&2
        cat "$dir/cupsd.out" >&2
        return 0
    fi
    export CUPS_SERVER="$dir/cups.sock"
    export GARDEROBE_CUPS_OUT="$dir/out"
}

stop_test_cups() {
    local dir="$garderobe_cups_started"
    [[ -n "$dir" && -d "$dir" ]] || return 0
    if [[ -f "$dir/cupsd.pid" ]]; then
        local pid tries
        pid="$(cat "$dir/cupsd.pid")"
        kill "$pid" 2>/dev/null || true
        # Gone before its folder goes: a server that shuts down still writes there.
        for tries in $(seq 200); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        rm -f "$dir/cupsd.pid"
    fi
    # Only the folder this start made goes.
    rm -rf --one-file-system "$dir"
    garderobe_cups_started=""
    unset GARDEROBE_CUPS_DIR CUPS_SERVER GARDEROBE_CUPS_OUT
    # cups-pdf reads a queue's settings only from /etc/cups.
    rm -f /etc/cups/cups-pdf-garderobe-test-*.conf
}

start_test_services() {
    start_test_cups
}

stop_test_services() {
    stop_test_cups
}
