#pragma once

#include <QWidget>

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QPlainTextEdit;
class QToolButton;

// The evaluation window: ticket counts per day of a period, the raw issue
// log, printing, and the PIN change.
class Tfauswertung : public QWidget {
    Q_OBJECT

public:
    explicit Tfauswertung(QWidget* parent = nullptr);

    // Whether the logon was refused: the program then ends before the window
    // takes any input.
    bool endRequested() const { return m_endRequested; }
    const QString& expectedPin() const { return FPin; }
    const QString& iniPath() const { return FIniPath; }

    // The PIN that the logon expects while ticket.ini holds none (build setting).
    static QString DefaultPin();

    QPlainTextEdit* Protokoll;
    QGroupBox* GroupBox1;
    QDateEdit* von;
    QDateEdit* bis;
    QLabel* Label2;
    QPushButton* pbtprint;
    QPushButton* btgo;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    QPushButton* BitBtn1;

public Q_SLOTS:
    void FormCreate();
    void btgoClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void pbtprintClick();
    void BitBtn1Click();
    void SpeedButton4Click();
    bool RunLogon();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void setPeriod(const QDate& first, const QDate& last);

    QString FIniPath;
    QString FPin;
    bool m_endRequested = false;
};
