#include "IssueButton.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

TIssueButton::TIssueButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
    qApp->installEventFilter(this);
}

TIssueButton::~TIssueButton() {
    qApp->removeEventFilter(this);
}

bool TIssueButton::clicksOn(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool TIssueButton::meantForThis(QObject* receiver) const {
    if (receiver == this)
        return true;
    // The window takes a key before its focus widget does.
    return isEnabled() && window()->focusWidget() == this && window()->windowHandle() &&
           receiver == window()->windowHandle();
}

void TIssueButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (!clicksOn(key) || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    // Still the same press, or one that began elsewhere.
    if (event->isAutoRepeat() || !m_beganHere.contains(key) || m_clicked.contains(key))
        return;
    m_clicked.insert(key);
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        click();
    else
        QPushButton::keyPressEvent(event); // down now, clicked on release
}

void TIssueButton::keyReleaseEvent(QKeyEvent* event) {
    if (clicksOn(event->key()) && event->isAutoRepeat()) {
        event->accept();
        return;
    }
    QPushButton::keyReleaseEvent(event);
}

bool TIssueButton::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // The first receiver of a press tells where it began: a key event goes
        // to its window first, then to the window's focus widget.
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (clicksOn(key->key()) && !key->isAutoRepeat() && !m_down.contains(key->key())) {
            m_down.insert(key->key());
            if (meantForThis(watched))
                m_beganHere.insert(key->key());
        }
    } else if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (!key->isAutoRepeat()) {
            m_down.remove(key->key());
            m_beganHere.remove(key->key());
            m_clicked.remove(key->key());
        }
    } else if (event->type() == QEvent::ApplicationDeactivate) {
        // Keys let go in another program are never seen here.
        m_down.clear();
        m_beganHere.clear();
        m_clicked.clear();
    }
    return false;
}
