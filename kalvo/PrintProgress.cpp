/*
 * Lays out a fixed-size progress window by hand and can later shift it down, clear of the
 * program's other visible windows.
 */
#include "PrintProgress.h"

#include "WindowLook.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

TPrintProgress::TPrintProgress(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                         Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("PrintProgress"));
    setWindowTitle(QStringLiteral("Printing progress"));
    setFixedSize(260, 100);

    bar = new QProgressBar(this);
    bar->setGeometry(12, 12, 236, 18);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);

    text = new QLabel(this);
    text->setGeometry(12, 38, 236, 16);

    cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setGeometry(92, 64, 75, 25);

    CentreOnScreen(this);
}

void TPrintProgress::keepClearOfOtherWindows() {
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        // Hidden windows and the window itself do not count. The frame is read afresh each time,
        // so an earlier move is taken into account.
        if (window == this || !window->isVisible() || !window->frameGeometry().intersects(frameGeometry()))
            continue;
        // Only the height changes: a frame whose bottom is at 400 puts this window at 408.
        move(x(), window->frameGeometry().bottom() + 8);
    }
}
