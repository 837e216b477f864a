#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The modal input dialog of the PIN change: caption "Neue Pinnummer:", prompt
// "Pin", one empty field that shows "*" for every character and takes at most
// 255 of them, "OK" and "Abbrechen".
class TPinEntry : public QDialog {
    Q_OBJECT

public:
    explicit TPinEntry(QWidget* parent = nullptr);

    QString text() const;

    QLabel* prompt;
    QLineEdit* entry;
    QPushButton* okButton;
    QPushButton* cancelButton;
};
