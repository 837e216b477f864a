# What the two programs need around them when started from the README.
# shellcheck shell=bash

# A print system that runs, and, only on a machine without any printer, a PDF
# queue as the default: each ticket then lands as a PDF in ~/PDF.
ensure_printing() {
    if ! lpstat -r >/dev/null 2>&1 || lpstat -r 2>/dev/null | grep -q "not running"; then
        mkdir -p /run/cups
        cupsd >/dev/null 2>&1 || true
        for _ in $(seq 50); do
            lpstat -r 2>/dev/null | grep -q "is running" && break
            sleep 0.1
        done
    fi
    if [[ -z "$(lpstat -e 2>/dev/null)" ]]; then
        lpadmin -p Garderobe-PDF -E -v cups-pdf:/ -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd \
            -o pdftops-renderer-default=pdftocairo 2>/dev/null
        lpadmin -d Garderobe-PDF
        echo "No printer was installed: tickets go to the PDF printer Garderobe-PDF, into ~/PDF."
    fi
}

# A screen: the desktop's own, or a virtual one where the machine has none.
ensure_display() {
    if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
        return
    fi
    export DISPLAY=:77
    if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
        Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
        for _ in $(seq 50); do
            xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break
            sleep 0.1
        done
    fi
    echo "No screen here: running on the virtual screen $DISPLAY (see it with: import -display $DISPLAY -window root shot.png)."
}
