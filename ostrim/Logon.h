#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class Tfauswertung;

// "Logon-PIN": the PIN on a large keypad before Ostrim opens. It opens at
// once, while the PIN it expects is still being read (a store on a network
// folder may not answer), and says so in the corner above "OK". An "OK"
// pressed meanwhile is answered when the PIN is in: the entry stands as it
// was pressed (the field takes no more keys, the keypad is off) and is
// compared then; "Abbrechen" ends the logon at any time.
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
    QLabel* readingNote;        // "PIN wird gelesen …" while the expected PIN is read

    QList<QToolButton*> keypad() const;

    // Whether the expected PIN is still being read; once it is in, an "OK"
    // pressed meanwhile is answered.
    void setReading(bool reading);
    bool reading() const { return m_reading; }
    // An "OK" waits for the PIN.
    bool entryWaiting() const { return m_entryWaiting; }

public Q_SLOTS:
    void SpeedButton11Click();
    void BitBtn1Click();

Q_SIGNALS:
    // The PIN is right: sent while the dialog is still open, just before it
    // closes as accepted.
    void confirmed();

private:
    void appendDigit(const QString& digit);
    // Compares the entry with the expected PIN: in, or "PIN-Fehler".
    void check();
    void holdEntry(bool held);

    const Tfauswertung& m_fauswertung;
    bool m_reading = false;
    bool m_entryWaiting = false;
};
