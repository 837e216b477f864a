#pragma once

#include <QAbstractButton>

#include <initializer_list>

// Enter and the keypad's Enter press a focused button, as Space does: in a
// window that is no dialog Qt's buttons let Enter pass, and a person who has
// tabbed to "Drucken" expects Enter to print.
void PressWithEnter(std::initializer_list<QAbstractButton*> buttons);
