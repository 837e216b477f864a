#pragma once

#include <QString>
#include <QWidget>

// The look that the programs' fixed-size windows share: their caption, a
// client area of the given size, the 11-pixel window font and the button-face
// background.
void SetUpFixedWindow(QWidget* window, const QString& caption, const QSize& clientSize);

// Places a window in the middle of its screen.
void CentreOnScreen(QWidget* window);
