#include "Messages.h"

#include "Diagnostics.h"
#include "WindowLook.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>

namespace {
// Held inside a function, so it is constructed on first use, whatever the order in which other
// statics are initialised.
Messages::Presenter& presenter() {
    static Messages::Presenter current;
    return current;
}

Messages::Asker& asker() {
    static Messages::Asker current;
    return current;
}

bool closed = false;

// The window being made whose messages wait for it (ShownOverWindow).
QWidget* heldFor = nullptr;

struct Message {
    Messages::Kind kind;
    QString text;
    QString detail;
};

// The window the person is at: the active one, or, where none is (a dialog
// has just closed and the desktop has not given the keyboard on yet), the
// program's first window on screen.
QWidget* windowInUse() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (candidate->isVisible() && !qobject_cast<const QDialog*>(candidate))
            return candidate;
    }
    return nullptr;
}

// Not over the program's window, where it would hide what the box is about.
void keepClear(QMessageBox& box) {
    KeepClearOf(&box, windowInUse());
}

// The window and the control that have the keyboard as a box opens get it
// back when the box closes. Without a window manager nobody else gives it
// back (the keyboard would go nowhere); with one, it may give it to another
// window, and Qt hands the window the control that last had the focus,
// which may not be the one the person was on (a button disabled while it
// printed has passed the focus on).
void giveKeyboardBack(QWidget* window, QWidget* focus) {
    if (focus && (!focus->isVisible() || !focus->isEnabled()))
        focus = nullptr;
    if (focus)
        window = focus->window();
    // A dialog that closed just before the box (the PIN change's input):
    // the window it belonged to.
    while (window && !window->isVisible())
        window = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (closed || !window || !window->isVisible())
        return;
    window->activateWindow();
    if (focus)
        focus->setFocus(Qt::ActiveWindowFocusReason);
}

class KeyboardComesBack {
public:
    // Not where the person is at another program: nothing is taken back.
    KeyboardComesBack()
        : m_window(QGuiApplication::applicationState() == Qt::ApplicationActive ? windowInUse() : nullptr)
        , m_focus(QApplication::focusWidget()) {}
    KeyboardComesBack(const KeyboardComesBack&) = delete;
    KeyboardComesBack& operator=(const KeyboardComesBack&) = delete;
    ~KeyboardComesBack() { giveKeyboardBack(m_window, m_focus); }

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

QMessageBox::Icon iconOf(Messages::Kind kind) {
    return kind == Messages::Kind::Error     ? QMessageBox::Critical
           : kind == Messages::Kind::Warning ? QMessageBox::Warning
                                             : QMessageBox::NoIcon;
}

QString presented(const Message& message) {
    return message.detail.isEmpty() ? message.text : message.text + QLatin1Char('\n') + message.detail;
}

// The messages of a window that is being made, until it shows.
class WaitingForWindow : public QObject {
public:
    explicit WaitingForWindow(QWidget* window)
        : QObject(window)
        , m_window(window) {
        setObjectName(QStringLiteral("messagesWaitingForWindow"));
        window->installEventFilter(this);
    }

    ~WaitingForWindow() override {
        for (const Message& message : std::as_const(m_messages))
            Diagnostics::note(QStringLiteral("ohne sein Fenster nicht gezeigt: %1").arg(message.text));
    }

    static WaitingForWindow* of(QWidget* window) {
        if (auto* waiting = window->findChild<WaitingForWindow*>(QStringLiteral("messagesWaitingForWindow"),
                                                                 Qt::FindDirectChildrenOnly))
            return waiting;
        return new WaitingForWindow(window);
    }

    void keep(Message message) { m_messages.append(std::move(message)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            if (presenter()) {
                for (const Message& message : std::exchange(m_messages, {}))
                    presenter()(message.kind, QCoreApplication::applicationName(), presented(message));
                deleteLater();
            } else {
                // Once the window is on its way to the screen: it is mapped
                // first, the box over it.
                QMetaObject::invokeMethod(this, &WaitingForWindow::openNext, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    void openNext() {
        if (m_messages.isEmpty() || closed) {
            deleteLater();
            return;
        }
        const Message message = m_messages.takeFirst();
        Diagnostics::note(QStringLiteral("Meldung: %1").arg(message.text));
        auto* box = new QMessageBox(iconOf(message.kind), QCoreApplication::applicationName(), message.text,
                                    QMessageBox::Ok, m_window);
        box->setInformativeText(message.detail);
        box->setAttribute(Qt::WA_DeleteOnClose);
        KeepClearOf(box, m_window);
        connect(box, &QDialog::finished, this, [this] {
            giveKeyboardBack(m_window, m_window->focusWidget());
            openNext();
        });
        box->open();
    }

    QWidget* m_window;
    QList<Message> m_messages;
    bool m_shown = false;
};

void present(Messages::Kind kind, const QString& text, const QString& detail = QString()) {
    const QString title = QCoreApplication::applicationName();
    if (closed) {
        Diagnostics::note(QStringLiteral("nach dem Schließen nicht mehr gezeigt: %1").arg(text));
        return;
    }
    if (heldFor) {
        WaitingForWindow::of(heldFor)->keep({kind, text, detail});
        return;
    }
    if (presenter()) {
        presenter()(kind, title, presented({kind, text, detail}));
        return;
    }
    // Also into the diagnostic log, where a message box leaves no trace.
    Diagnostics::note(QStringLiteral("Meldung: %1").arg(text));
    const KeyboardComesBack back; // once the box is gone
    QMessageBox box(iconOf(kind), title, text, QMessageBox::Ok);
    box.setInformativeText(detail);
    keepClear(box);
    box.exec();
}
} // namespace

QString Messages::withFullStop(const QString& text) {
    // The comparison is by character code: "x" gets a full stop, while a text that ends in "." or
    // ")" stays as it is, and so does an empty one, for which back() must not be called.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        return text + QLatin1Char('.');
    return text;
}

void Messages::showError(const QString& text) {
    present(Kind::Error, withFullStop(text));
}

void Messages::showPlain(const QString& text) {
    present(Kind::Plain, text);
}

void Messages::showWarning(const QString& text, const QString& detail) {
    present(Kind::Warning, text, detail);
}

bool Messages::ask(const QString& text) {
    const QString title = QCoreApplication::applicationName();
    if (closed)
        return false;
    if (asker())
        return asker()(title, text);
    bool yes = false;
    {
        const KeyboardComesBack back; // once the box is gone
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        keepClear(box);
        yes = box.exec() == QMessageBox::Yes;
    }
    Diagnostics::note(
        QStringLiteral("Frage: %1 – %2").arg(text, yes ? QStringLiteral("Ja") : QStringLiteral("Nein")));
    return yes;
}

Messages::ShownOverWindow::ShownOverWindow(QWidget* window)
    : m_previous(std::exchange(heldFor, window)) {
}

Messages::ShownOverWindow::~ShownOverWindow() {
    heldFor = m_previous;
}

void Messages::setAsker(Asker newAsker) {
    asker() = std::move(newAsker);
}

void Messages::windowsClosed() {
    closed = true;
}

bool Messages::afterWindowsClosed() {
    return closed;
}

void Messages::setPresenter(Presenter newPresenter) {
    presenter() = std::move(newPresenter);
}

// An empty function brings the real boxes back; clearing the flag as well lets the next test start
// with its windows open.
void Messages::resetPresenter() {
    presenter() = nullptr;
    asker() = nullptr;
    closed = false;
}
