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
    TPrintProgress();

    QProgressBar* bar;
    QLabel* text;
    QPushButton* cancel;
};
