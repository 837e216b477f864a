#include "IssueButton.h"

#include <QGuiApplication>
#include <QKeyEvent>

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

void TIssueButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (!clicksOn(key) || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat() || m_held.contains(key))
        return; // still the same press
    m_held.insert(key);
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

bool TIssueButton::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            m_held.remove(key->key());
    } else if (event->type() == QEvent::ApplicationDeactivate) {
        // Keys let go in another program are never seen here.
        m_held.clear();
    }
    return false;
}
