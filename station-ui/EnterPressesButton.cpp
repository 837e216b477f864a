/*
 * Gives each button an event filter, owned by that button as its child, which turns a plain Enter
 * press into click().
 */
#include "EnterPressesButton.h"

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
        // The keypad's Enter carries KeypadModifier, so that bit is masked out first; Shift+Enter
        // still passes through, as do the repeats of a held key.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || modifiers != Qt::NoModifier ||
            key->isAutoRepeat())
            return false;
        // The cast holds because PressWithEnter installs the filter on buttons only.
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
