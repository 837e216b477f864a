#include "EnterPressesButton.h"

#include "KeyRepeat.h"

#include <QKeyEvent>

namespace {
class EnterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        // A held Enter presses once: its repeats pass, whichever button has
        // the focus by then (the one it pressed may be disabled meanwhile).
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || modifiers != Qt::NoModifier ||
            IsKeyRepeat(key))
            return false;
        auto* button = static_cast<QAbstractButton*>(watched);
        if (!button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        return true;
    }
};
} // namespace

void PressWithEnter(std::initializer_list<QAbstractButton*> buttons) {
    for (QAbstractButton* button : buttons)
        button->installEventFilter(new EnterFilter(button));
}
