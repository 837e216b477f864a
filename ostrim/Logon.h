#pragma once

#include <QDialog>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class Tfauswertung;

// "Logon-PIN": the PIN on a large keypad before Ostrim opens.
class Tflogon : public QDialog {
    Q_OBJECT

public:
    // Compares against the expected PIN of the evaluation window that opened it.
    explicit Tflogon(const Tfauswertung& fauswertung, QWidget* parent = nullptr);

    QToolButton* SpeedButton1;  // 7
    QToolButton* SpeedButton2;  // 8
    QToolButton* SpeedButton3;  // 9
    QToolButton* SpeedButton4;  // 4
    QToolButton* SpeedButton5;  // 5
    QToolButton* SpeedButton6;  // 6
    QToolButton* SpeedButton7;  // 1
    QToolButton* SpeedButton8;  // 2
    QToolButton* SpeedButton9;  // 3
    QToolButton* SpeedButton10; // 0
    QPushButton* BitBtn1;       // OK
    QPushButton* BitBtn2;       // Abbrechen
    QGroupBox* GroupBox1;
    QLineEdit* pinfeld;
    QToolButton* SpeedButton11; // Löschen

    QList<QToolButton*> keypad() const;

public Q_SLOTS:
    void SpeedButton11Click();
    void BitBtn1Click();

private:
    void appendDigit(const QString& digit);

    const Tfauswertung& m_fauswertung;
};
