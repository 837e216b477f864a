#include "WindowLook.h"

#include "UiFonts.h"

#include <QScreen>

void SetUpFixedWindow(QWidget* window, const QString& caption, const QSize& clientSize) {
    window->setWindowTitle(caption);
    window->setFixedSize(clientSize);
    window->setFont(SansSerifFont(11));
    QPalette face = window->palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    window->setPalette(face);
    window->setAutoFillBackground(true);
}

void CentreOnScreen(QWidget* window) {
    if (const QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() - window->frameGeometry().center() + window->pos());
}
