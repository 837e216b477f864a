#include "KeyRepeat.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#ifdef GARDEROBE_HAVE_XCB_XKB
#include <cstdlib>
#include <xcb/xcb.h>
// xkb.h names a field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#endif

namespace {
// The keyboard's repeat: the first repeat comes this long after a key's
// press, the next ones this far apart, in milliseconds; 0 where not known.
unsigned g_repeatDelayMs = 0;
unsigned g_repeatIntervalMs = 0;
} // namespace

namespace {
// Reads the keyboard's repeat delay and interval from the X server.
void readRepeatTimes() {
#ifdef GARDEROBE_HAVE_XCB_XKB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    if (xcb_xkb_get_controls_reply_t* controls = xcb_xkb_get_controls_reply(
            connection, xcb_xkb_get_controls(connection, XCB_XKB_ID_USE_CORE_KBD), nullptr)) {
        g_repeatDelayMs = controls->repeatDelay;
        g_repeatIntervalMs = controls->repeatInterval;
        std::free(controls);
    }
#endif
}
} // namespace

void UseDetectableAutoRepeat() {
#ifdef GARDEROBE_HAVE_XCB_XKB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_xkb_per_client_flags_cookie_t cookie = xcb_xkb_per_client_flags(
        connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
        XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
    std::free(xcb_xkb_per_client_flags_reply(connection, cookie, nullptr));
    readRepeatTimes();
#endif
}

namespace {
// Watches every key event of the program. A key event reaches the window
// system's window first, then the focus widget (or an open popup), then,
// where that lets it pass, the widget's parents: the press that began a key
// is told by its time stamp, which each of these receivers sees the same.
class HeldKeys : public QObject {
    struct Press {
        QPointer<QObject> window;  // where it began; gone with a box that closed
        quint64 timestamp = 0;     // of the press that began it
        quint64 lastTimestamp = 0; // of its last repeat
        bool reachedWidget = false;
    };

public:
    using QObject::QObject;

    bool isRepeat(const QKeyEvent* event) const {
        if (event->isAutoRepeat())
            return true;
        const auto press = m_down.constFind(keyOf(event));
        return press != m_down.constEnd() && press->timestamp != event->timestamp();
    }

    // Whether a press of a key not let go since its last press is the
    // keyboard's repeat (X11's detectable auto-repeat, which Qt does not
    // mark) rather than a new press whose release this program never saw
    // (let go over another program's window, or as a window closed on the
    // press): the server repeats at its own times, the first repeat one
    // repeat delay after the press, the next ones one interval apart (the
    // time stamps are the server's, whatever the load of this machine).
    static bool continues(const Press& press, const QKeyEvent* event) {
        const quint32 gap = quint32(event->timestamp()) - quint32(press.lastTimestamp);
        if (press.lastTimestamp == press.timestamp)
            return gap + g_repeatIntervalMs >= g_repeatDelayMs && gap <= g_repeatDelayMs + g_repeatIntervalMs;
        return gap <= 2 * g_repeatIntervalMs;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            return pressed(watched, static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::KeyRelease)
            return released(watched, static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    // One physical key: Shift on the left and on the right are two.
    static qint64 keyOf(const QKeyEvent* event) {
        return event->nativeScanCode() != 0 ? -qint64(event->nativeScanCode()) : qint64(event->key());
    }

    // The program's window a receiver belongs to.
    static QObject* windowOf(QObject* receiver) {
        if (receiver->isWidgetType())
            return static_cast<QWidget*>(receiver)->window();
        auto* window = static_cast<QWindow*>(receiver);
        if (QWidget* widget = QWidget::find(window->winId()))
            return widget->window();
        return window;
    }

    bool pressed(QObject* watched, QKeyEvent* event) {
        if (!watched->isWidgetType() && !watched->isWindowType())
            return false;
        const qint64 key = keyOf(event);
        auto press = m_down.find(key);
        // The desktop may have set the keyboard's repeat since: read again
        // before a press is taken for a new one.
        if (press != m_down.end() && press->timestamp != event->timestamp() && !event->isAutoRepeat() &&
            !continues(*press, event) && (readRepeatTimes(), !continues(*press, event))) {
            m_down.erase(press); // a new press: its key was let go unseen
            press = m_down.end();
        }
        if (press == m_down.end()) {
            // A repeat of a press that began outside the program (held on as
            // the program got the keyboard) answers nothing here either.
            if (event->isAutoRepeat()) {
                event->accept();
                return watched->isWidgetType();
            }
            m_down.insert(
                key, {windowOf(watched), event->timestamp(), event->timestamp(), watched->isWidgetType()});
            return false;
        }
        if (press->timestamp == event->timestamp() && !event->isAutoRepeat()) {
            // The press that began the key, on its way to the widget: seen
            // by the window system's window already, whose input a modal box
            // may block; where a widget takes it is where it began.
            if (watched->isWidgetType() && !press->reachedWidget) {
                press->window = windowOf(watched);
                press->reachedWidget = true;
            }
            return false;
        }
        press->lastTimestamp = event->timestamp();
        // A repeat, or a further press without a release: only where the
        // press began. The widgets decide, not the window system's window,
        // whose popup may take the key.
        if (!watched->isWidgetType() || press->window == windowOf(watched))
            return false;
        event->accept();
        return true;
    }

    bool released(QObject* watched, QKeyEvent* event) {
        if (!watched->isWidgetType() && !watched->isWindowType())
            return false;
        const qint64 key = keyOf(event);
        if (!event->isAutoRepeat()) {
            m_down.remove(key);
            return false;
        }
        const auto press = m_down.constFind(key);
        if (!watched->isWidgetType() || (press != m_down.constEnd() && press->window == windowOf(watched)))
            return false;
        event->accept();
        return true;
    }

    QHash<qint64, Press> m_down; // keys pressed and not let go
};

QPointer<HeldKeys>& heldKeys() {
    static QPointer<HeldKeys> watch;
    return watch;
}
} // namespace

void KeepHeldKeysInTheirWindow() {
    UseDetectableAutoRepeat();
    if (heldKeys() || !qApp)
        return;
    heldKeys() = new HeldKeys(qApp);
    qApp->installEventFilter(heldKeys());
}

bool IsKeyRepeat(const QKeyEvent* event) {
    return heldKeys() ? heldKeys()->isRepeat(event) : event->isAutoRepeat();
}
