#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The small window shown for the duration of one print job. For a ticket the
// bar and the text stay empty, and "Cancel" withdraws nothing: a ticket has no
// records between which a job could stop.
class TPrintProgress : public QWidget {
    Q_OBJECT

public:
    // Belongs to the program's window: it closes with it, and does not keep
    // the program running once that window is closed.
    explicit TPrintProgress(QWidget* owner);

    // Centred on the screen, it would hide the station window and the
    // number just issued: it moves below any window of the program it covers.
    void keepClearOfOtherWindows();

    QProgressBar* bar;
    QLabel* text;
    QPushButton* cancel;
};
