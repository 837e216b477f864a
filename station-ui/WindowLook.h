#pragma once

#include <QString>
#include <QWidget>

// The look that the programs' fixed-size windows share: their caption, a
// client area of the given size, the 11-pixel window font and the button-face
// background.
void SetUpFixedWindow(QWidget* window, const QString& caption, const QSize& clientSize);

// Places a window in the middle of its screen.
void CentreOnScreen(QWidget* window);

// Places a dialog (a message box) beside the window it speaks of, below it or
// above it, rather than over it: the number just issued stays readable.
// Where the screen has room for neither, it stays where it was.
void KeepClearOf(QWidget* dialog, const QWidget* window);
