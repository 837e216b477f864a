#pragma once

#include "IssueLog.h"
#include "StationCalendar.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <memory>

class StationLock;

// The station without its window: the station's files and what was read of
// them (the paths, the station lock, the calendar, the log's marks, the day
// the numbers go on for, the current number and the printer). The load and
// the issue read and write the files on workers; what the window is to show
// comes back as signals. Nothing here waits for a station file, a lock or a
// folder on the thread the core lives on.
//
// One load at a time: a load asked for while one is under way follows it,
// so that a read that hangs on a network folder is never started a second
// time. A load that has had no answer from the station's folder for
// silenceLimitMs() makes the station Silent: it says that the folder cannot
// be reached, refuses every press with that reason until the folder
// answers, and then goes on by itself. An issue never runs beside a load: a
// press while one is under way waits for it, a load asked for during an
// issue follows it.
class KalvoCore : public QObject {
    Q_OBJECT

public:
    // What a message is.
    enum class Kind {
        Error,   // a step failed, or a press was refused
        Warning, // something to know, not a failure
    };
    enum class State {
        Loading,       // the first load has not answered yet
        Silent,        // a load has had no answer from the station's folder for silenceLimitMs()
        Loaded,        // the last load ran to its end
        NotLoaded,     // the last load stopped at a step that failed
        HeldElsewhere, // another Kalvo held the station at the first load: this one is not to start
    };

    explicit KalvoCore(QObject* parent = nullptr);
    ~KalvoCore() override;

    qint32 currentNr() const { return FCurrentNr; }
    qint32 printerIndex() const { return FPrinterIndex; }
    const QString& iniPath() const { return FIniPath; }
    const QString& logPath() const { return FLogPath; }
    State state() const { return m_state; }
    // Whether another running Kalvo held this station's store at the first load.
    bool stationHeldElsewhere() const { return m_heldElsewhere; }
    // What the operator is told then.
    const QString& stationBusyText() const { return m_busyText; }

    // A load is under way (its files are being read).
    bool loading() const { return m_loadInFlight; }
    // An issue is under way: from the press until its number is stored and
    // logged, or it stopped.
    bool issuing() const { return m_issue != IssueStep::None; }
    // Day counts that lagged behind the log are being written back.
    bool restoringDayCounts() const { return m_restoringDayCounts > 0; }

    // Loads the station's state: at the start and whenever the clock dialog
    // closes. One under way answers first, then this one runs.
    void load();
    // Issues the next number; issueEnded() tells how it ended.
    void issue();

    // How long a load may go without an answer before its folder is said
    // to be out of reach: a second, as the window must be up and say so
    // within one. An issue's write waits for the store's lock and a reader
    // of the log first, a bounded time each, and then as long.
    static int silenceLimitMs();
    static void setSilenceLimitForTesting(int milliseconds);
    // What the operator is told while the station's folder does not answer.
    QString unreachableText() const;
    // The time line meanwhile (its label has no room for the folder).
    static QString unreachableTimeLine();

Q_SIGNALS:
    // The number to show.
    void numberChanged(qint32 number);
    // The time line: the weekday and the log time stamp of the last load,
    // or that the folder does not answer.
    void timeLineChanged(const QString& text);
    // A message for the operator; `detail` stands under it.
    void said(KalvoCore::Kind kind, const QString& text, const QString& detail);
    void stateChanged(KalvoCore::State state);
    // A load has answered; `loaded` where it ran to its end.
    void loadEnded(bool loaded);
    // An issue has ended: `issued` is the number stored and logged, to be
    // shown and printed; 0 where none was (what stopped it is said first).
    void issueEnded(qint32 issued);
    // The day counts a load found behind the log are written back (or not).
    void dayCountsRestored();

private:
    struct LoadWork;
    struct IssueWork;
    enum class IssueStep { None, WaitingForLoad, Writing };

    void startLoad(bool takeStation);
    static LoadWork readStation(LoadWork work);
    void loadAnswered(LoadWork done);
    // What waited for the load goes on: an issue, a load asked for meanwhile.
    void loadFollows();
    // Says that the folder does not answer once the work under way (a load,
    // an issue's write) has had no answer for `limitMs`.
    void watchForSilence(int limitMs);
    void folderSilent();
    void continueIssue();
    void startWrite();
    static IssueWork writeIssue(IssueWork work);
    void issueWritten(IssueWork done);
    void endIssue(qint32 issued);
    void setState(State state);
    void showTime(const QDateTime& now);
    void reportLogOpenToOthers(const QString& warning);
    void reportStoreBehind(const QDate& day, qint32 logged, qint64 stored);
    // Puts back into the store the days' counts that the log witnesses.
    void restoreDayCounts(const QList<std::pair<QDate, qint32>>& behind);

    qint32 FPrinterIndex = 0;
    qint32 FCurrentNr = 0;
    QString FLogPath;
    QString FIniPath;

    State m_state = State::Loading;
    // Whether the last load ran to its end: until it has, FCurrentNr may be
    // stale and the issue runs the load again first.
    bool m_loaded = false;
    bool m_firstAnswered = false;
    bool m_loadInFlight = false;
    bool m_loadAgain = false;      // asked for while one was under way
    bool m_loadAfterIssue = false; // asked for while an issue wrote
    bool m_silent = false;         // the load or write under way has had no answer for its limit
    int m_silenceAfterMs = 0;      // that limit
    QString m_readingIniPath;      // the store the load under way reads
    QTimer m_silence;

    IssueStep m_issue = IssueStep::None;
    bool m_issueOwnLoad = false; // the issue has run a load of its own
    bool m_issueSawLoad = false; // a load answered while the issue waited for it

    // The station lock. It travels to each load's worker and back; while a
    // load is under way only that worker touches it.
    std::shared_ptr<StationLock> m_station;
    bool m_stationHeld = false;
    bool m_heldElsewhere = false;
    QString m_busyText;

    QPair<QDate, qint32> m_reportedBehind;
    int m_restoringDayCounts = 0;
    QString m_reportedOpenLog; // the warning about the log last shown
    QString m_timeLine;        // as the last load left it
    // How far the log was read for a day: an issue reads only what came since.
    TIssueLog::DayMark m_logMark;
    TIssueLog::DayMark m_continuedLogMark;
    StationCalendar m_calendar; // the station's, as the last load or issue read it
    QDate m_loadedDay;          // the day of the last load, whose numbers go on past midnight
};
