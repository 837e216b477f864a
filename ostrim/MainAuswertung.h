#pragma once

#include <QPointer>
#include <QWidget>

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class TTextPane;
class TOstrimCore;
class TOverview;
class TPrintGate;
class TReadingVeil;
class Tflogon;
class QToolButton;

// The evaluation window: ticket counts per day of a period, the raw issue
// log, printing, and the PIN change. It paints and answers; the station's
// files are its core's (TOstrimCore), read on workers: the window answers
// while a read waits for a network folder, and the text area says that it
// reads (TReadingVeil).
//
// Its creation opens the logon and returns: the window shows itself once
// the logon is confirmed (logonEnded(true)); a logon that is not confirmed
// asks the program to end (logonEnded(false)) before the window has taken
// any input.
class Tfauswertung : public QWidget {
    Q_OBJECT

public:
    explicit Tfauswertung(QWidget* parent = nullptr);
    ~Tfauswertung() override;

    // The text area waits for the listing of the period shown in the date
    // fields, or for the raw log.
    bool listingPending() const;
    bool logPending() const;
    bool reading() const { return listingPending() || logPending(); }

    // Whether the logon was refused: the program then ends before the window
    // takes any input.
    bool endRequested() const { return m_endRequested; }
    // The logon dialog while it is open.
    Tflogon* logon() const;
    const QString& expectedPin() const { return FPin; }
    const QString& iniPath() const;
    TOstrimCore* core() const { return m_core; }

    // The PIN that the logon expects while ticket.ini holds none (build setting).
    static QString DefaultPin();

    TTextPane* Protokoll;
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
    // "Übersicht": the period at a glance, in a window of its own. It takes
    // no keyboard focus (the window's tab order stays as it is); Alt+B.
    QPushButton* btuebersicht;
    TOverview* overview() const { return m_overview; }
    // The print requests of both windows, one at a time.
    TPrintGate* printGate() const { return m_printGate; }

public Q_SLOTS:
    void FormCreate();
    void btgoClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void pbtprintClick();
    void BitBtn1Click();
    void SpeedButton4Click();
    void btuebersichtClick();
    // Opens the logon; its answer is logonEnded().
    void RunLogon();

Q_SIGNALS:
    // The logon has ended: confirmed (the window shows), or not (the
    // program is to end).
    void logonEnded(bool confirmed);
    // The listing of the current period is shown.
    void listingShown();
    // The raw log is shown.
    void logShown();
    // A change of the PIN has ended: stored, refused or cancelled.
    void pinChangeEnded();

protected:
    void showEvent(QShowEvent* event) override;
    // Closing the window ends the program: no message opens after it.
    void closeEvent(QCloseEvent* event) override;

private:
    void logonFinished(bool confirmed);
    void pinRead(const QString& pin, const QString& error);
    void showListing(const QString& text);
    void showLog(const QByteArray& bytes);
    void readFailed(const QString& error);
    void setPeriod(const QDate& first, const QDate& last);
    void print();
    // The printout that waited for its text, once it is shown.
    void printIfHeld();
    // What the text area waits for: the veil, and "Drucken".
    void updateReading();
    void updateControls();
    // To where the keyboard was as a printout was asked for.
    void giveFocusBack();

    // ticket.ini's path (FIniPath) and every file read are the core's.
    TOstrimCore* m_core;
    QString FPin;
    bool m_endRequested = false;
    QPointer<Tflogon> m_logon;
    TReadingVeil* m_veil;
    // "Drucken" pressed while the text area waited for its text: it prints
    // that text once it is shown.
    bool m_printHeld = false;
    TOverview* m_overview = nullptr;
    TPrintGate* m_printGate = nullptr;
    QPointer<QWidget> m_focusBeforePrint; // where the focus was as a print began
};
