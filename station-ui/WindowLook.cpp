/*
 * Sets up fixed-size windows and positions them and their dialogs. Both placing functions work
 * with the frame, title bar included, within the part of the screen that panels leave free.
 */
#include "WindowLook.h"

#include "UiFonts.h"

#include <QScreen>

void SetUpFixedWindow(QWidget* window, const QString& caption, const QSize& clientSize) {
    window->setWindowTitle(caption);
    window->setFixedSize(clientSize);
    window->setFont(SansSerifFont(11));
    QPalette face = window->palette();
    // Only the window's own background role changes; other palette roles stay.
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    window->setPalette(face);
    window->setAutoFillBackground(true);
}

void CentreOnScreen(QWidget* window) {
    // Shifts the window by the distance between the two centres: with the screen's at (960, 540),
    // the frame's at (400, 300) and pos() at (200, 150), it moves to (760, 390).
    if (const QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() - window->frameGeometry().center() + window->pos());
}

void KeepClearOf(QWidget* dialog, const QWidget* window) {
    if (!window || !window->isVisible())
        return;
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QRect covered = window->frameGeometry();
    // A box not yet shown has no final size, and the placing below depends on it.
    dialog->adjustSize();
    const QSize size = dialog->frameGeometry().size().expandedTo(dialog->size());
    constexpr int gap = 8;
    // Centred on the window, then held within the screen; qMax keeps the upper bound from falling
    // below the lower when the dialog is wider than the screen.
    const int left = qBound(room.left(), covered.center().x() - size.width() / 2,
                            qMax(room.left(), room.right() + 1 - size.width()));
    // Below the window, else above it; where neither has room, as it was.
    if (covered.bottom() + gap + size.height() <= room.bottom())
        dialog->move(left, covered.bottom() + gap);
    else if (covered.top() - gap - size.height() >= room.top())
        dialog->move(left, covered.top() - gap - size.height());
}
