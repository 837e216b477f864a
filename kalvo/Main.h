#pragma once

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QPair>
#include <QWidget>

#include "IssueLog.h"
#include "StationCalendar.h"

#include <memory>

class QLabel;
class QPushButton;
class QToolButton;
class StationLock;
class TicketPrinter;
class TFdatum;

// The station window: shows the last number issued today and issues the next.
class TFmain : public QWidget {
    Q_OBJECT

public:
    explicit TFmain(QWidget* parent = nullptr);
    ~TFmain() override;

    // The ticket report form that every issue prints on; the program start
    // creates it after the window.
    void setAusdruck(TicketPrinter* ausdruck);

    qint32 currentNr() const { return FCurrentNr; }
    qint32 printerIndex() const { return FPrinterIndex; }
    const QString& iniPath() const { return FIniPath; }
    const QString& logPath() const { return FLogPath; }
    TFdatum* clockDialog() const { return Fdatum; }
    // Whether another running Kalvo held this station's store at the start.
    bool stationHeldElsewhere() const;
    // What the operator is told then.
    QString stationBusyText() const;

    QLabel* Label1;
    QLabel* lnr;
    QPushButton* BTprint;
    QLabel* lzeit;
    QToolButton* SpeedButton1;

    // Day counts that lagged behind the log are being written back.
    bool restoringDayCounts() const { return m_restoringDayCounts > 0; }

Q_SIGNALS:
    // An issue has ended: both copies answered, or a step failed. The
    // buttons are enabled again.
    void issueEnded();

protected:
    // Closing the window ends the program: nothing more is shown or printed.
    void closeEvent(QCloseEvent* event) override;

public Q_SLOTS:
    void FormCreate();
    void BTprintClick();
    void SpeedButton1Click();

private:
    void load();
    // An issue's files, written away from the window thread.
    struct IssueWork {
        QString iniPath;
        QString logPath;
        QDateTime now;
        QDate continued;          // the day whose numbers go on past midnight, if any
        StationCalendar calendar; // the station's, as the issue found it
        TIssueLog::DayMark logMark;
        TIssueLog::DayMark continuedLogMark;
        qint32 number = 0; // stored, once it is
        QString error;     // why the issue stopped, where it did
    };
    // On the window thread: the station held and loaded; what the worker needs.
    IssueWork prepareIssue();
    // On a worker: stores and logs the next number.
    static IssueWork writeIssue(IssueWork work);
    // Back on the window thread: shows the number and prints it.
    void issueWritten(IssueWork done);
    void printCopy(qint32 number, qint32 printerIndex, int copy);
    void endIssue();
    void showNumber(qint32 number);
    void reportLogOpenToOthers(const QString& warning);
    void reportStoreBehind(const QDate& day, qint32 logged, qint64 stored);
    // Puts back into the store the days' counts that the log witnesses.
    void restoreDayCounts(const QMap<QDate, qint32>& logged);
    // The time line: the weekday and the log time stamp of the moment.
    void showTime(const QDateTime& now);

    qint32 FPrinterIndex = 0;
    qint32 FCurrentNr = 0;
    QString FLogPath;
    QString FIniPath;

    // Whether the last load ran to its end: until it has, FCurrentNr may be
    // stale and the issue runs the load again first.
    bool m_loaded = false;
    QPair<QDate, qint32> m_reportedBehind;
    int m_restoringDayCounts = 0;
    QString m_reportedOpenLog; // the warning about the log last shown
    // How far the log was read for a day: an issue reads only what came since.
    TIssueLog::DayMark m_logMark;
    TIssueLog::DayMark m_continuedLogMark;
    StationCalendar m_calendar; // the station's, as the last load or issue read it
    QDate m_loadedDay;          // the day of the last load, whose numbers go on past midnight
    TicketPrinter* m_ausdruck = nullptr;
    QString m_printNotice; // a held job of the issue under way
    bool m_closed = false; // the operator closed the window
    std::unique_ptr<StationLock> m_station;
    TFdatum* Fdatum = nullptr;
};
