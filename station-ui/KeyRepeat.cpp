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
#endif
}

namespace {
// Watches every key event of the program. A key event reaches the window
// system's window first, then the focus widget (or an open popup), then,
// where that lets it pass, the widget's parents: the press that began a key
// is told by its time stamp, which each of these receivers sees the same.
class HeldKeys : public QObject {
public:
    using QObject::QObject;

    bool isRepeat(const QKeyEvent* event) const {
        if (event->isAutoRepeat())
            return true;
        const auto press = m_down.constFind(keyOf(event));
        return press != m_down.constEnd() && press->timestamp != event->timestamp();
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
    struct Press {
        QPointer<QObject> window; // where it began; gone with a box that closed
        quint64 timestamp = 0;
        bool reachedWidget = false;
    };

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
        if (press == m_down.end()) {
            // A repeat of a press that began outside the program (held on as
            // the program got the keyboard) answers nothing here either.
            if (event->isAutoRepeat()) {
                event->accept();
                return watched->isWidgetType();
            }
            m_down.insert(key, {windowOf(watched), event->timestamp(), watched->isWidgetType()});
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
