#pragma once

#include "KalvoCore.h"
#include "Messages.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class TicketPrinter;
class TFdatum;

// The station window: shows the last number issued today and issues the
// next. It paints, answers and hands the clicks to the station's core
// (KalvoCore), which reads and writes the files; it prints the number once
// the core has issued it.
class TFmain : public QWidget {
    Q_OBJECT

public:
    explicit TFmain(QWidget* parent = nullptr);
    ~TFmain() override;

    // The ticket report form that every issue prints on; the program start
    // creates it after the window.
    void setAusdruck(TicketPrinter* ausdruck);

    // Shows the window once the first load has answered, or once the
    // station's folder has been silent for KalvoCore::silenceLimitMs(),
    // whichever comes first. Where another Kalvo holds the station it stays
    // hidden, and refusedToStart() says why.
    void showOnceLoaded();

    KalvoCore* core() const { return m_core; }
    qint32 currentNr() const { return m_core->currentNr(); }
    qint32 printerIndex() const { return m_core->printerIndex(); }
    QString iniPath() const { return m_core->iniPath(); }
    QString logPath() const { return m_core->logPath(); }
    TFdatum* clockDialog() const { return Fdatum; }
    // Whether another running Kalvo held this station's store at the start.
    bool stationHeldElsewhere() const { return m_core->stationHeldElsewhere(); }
    // What the operator is told then.
    QString stationBusyText() const { return m_core->stationBusyText(); }
    // A load is under way.
    bool loading() const { return m_core->loading(); }
    // Day counts that lagged behind the log are being written back.
    bool restoringDayCounts() const { return m_core->restoringDayCounts(); }

    QLabel* Label1;
    QLabel* lnr;
    QPushButton* BTprint;
    QLabel* lzeit;
    QToolButton* SpeedButton1;

Q_SIGNALS:
    // An issue has ended: both copies answered, or a step failed. The
    // buttons are enabled again.
    void issueEnded();
    // A load has answered (shown, and its messages said).
    void loadEnded();
    // Another Kalvo holds the station: this one does not start.
    void refusedToStart(const QString& text);

protected:
    // Closing the window ends the program: nothing more is shown or printed.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

public Q_SLOTS:
    void FormCreate();
    void BTprintClick();
    void SpeedButton1Click();

private:
    void tell(KalvoCore::Kind kind, const QString& text, const QString& detail);
    void showNumber(qint32 number);
    void stationStateChanged(KalvoCore::State state);
    void coreLoadEnded();
    // The core has ended its part of the issue: the number is printed.
    void numberIssued(qint32 number);
    void printCopy(qint32 number, qint32 printerIndex, int copy);
    void endIssue();
    void openClockDialog();
    // Shows the window where showOnceLoaded() asked for it.
    void showNow();

    KalvoCore* m_core;
    TicketPrinter* m_ausdruck = nullptr;
    QString m_printNotice;      // a held job of the issue under way
    bool m_issuing = false;     // from the press to the last ticket's answer
    bool m_clockWanted = false; // the clock button was clicked during the issue
    bool m_showWanted = false;  // showOnceLoaded() waits for the first load
    bool m_closed = false;      // the operator closed the window
    // What the first load has to say waits for the window to be on screen,
    // and then opens over it.
    std::optional<Messages::ShownOverWindow> m_messagesOverWindow;
    TFdatum* Fdatum = nullptr;
};
