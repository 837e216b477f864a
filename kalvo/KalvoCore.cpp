#include "KalvoCore.h"

#include "Background.h"
#include "Clock.h"
#include "ProgramFile.h"
#include "RegionalDate.h"
#include "StationLock.h"
#include "StationPaths.h"
#include "TicketStore.h"

#include <atomic>
#include <utility>

namespace {
std::atomic<int> silenceLimit{1000};
} // namespace

// A load: what the window thread hands its worker, and what comes back.
struct KalvoCore::LoadWork {
    QDateTime now;
    QString iniPath;
    QString logPath;
    bool takeStation = false; // an issue's load: the station must be held
    std::shared_ptr<StationLock> station;

    bool heldElsewhere = false; // by another Kalvo, at the first try
    QString busyText;
    bool stationHeld = false;
    bool pastStation = false; // the paths and the time line count
    bool logChecked = false;  // the log is there: its warning counts
    QString logWarning;
    bool storeRead = false; // the calendar and the printer count
    StationCalendar calendar;
    qint64 stored = 0;
    qint32 printerIndex = -1;
    bool complete = false; // the number counts
    qint32 logged = 0;
    TIssueLog::DayMark logMark;
    QList<std::pair<QDate, qint32>> behind; // days whose count lags behind the log
    QString error;                          // why the load stopped, where it did
};

// An issue's files, written away from the window thread.
struct KalvoCore::IssueWork {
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

KalvoCore::KalvoCore(QObject* parent)
    : QObject(parent) {
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, &KalvoCore::folderSilent);
}

KalvoCore::~KalvoCore() = default;

int KalvoCore::silenceLimitMs() {
    return silenceLimit.load();
}

void KalvoCore::setSilenceLimitForTesting(int milliseconds) {
    silenceLimit.store(milliseconds);
}

QString KalvoCore::unreachableText() const {
    const QString iniPath = m_readingIniPath.isEmpty() ? FIniPath : m_readingIniPath;
    const QString folder = iniPath.left(qMax(qsizetype(1), iniPath.lastIndexOf(QLatin1Char('/'))));
    return QStringLiteral("Der Ordner %1 der Garderobe ist nicht erreichbar (keine Antwort nach %2 s); Kalvo "
                          "gibt erst Nummern aus, wenn er antwortet")
        .arg(folder, RegionalLocale().toString(m_silenceAfterMs / 1000.0, 'g', 3));
}

QString KalvoCore::unreachableTimeLine() {
    return QStringLiteral("Ordner nicht erreichbar");
}

void KalvoCore::load() {
    // A read that hangs is not started again beside it: the load follows
    // the one under way, or the issue that writes.
    if (m_loadInFlight) {
        m_loadAgain = true;
        return;
    }
    if (m_issue == IssueStep::Writing) {
        m_loadAfterIssue = true;
        return;
    }
    startLoad(false);
}

void KalvoCore::startLoad(bool takeStation) {
    LoadWork work;
    // The clock is read once, and the paths made, here: neither touches a file.
    work.now = Clock::now();
    work.iniPath = TStationPaths::IniPath();
    work.logPath = TStationPaths::LogPath(ProgramFile::path());
    work.takeStation = takeStation;
    work.station = m_station;
    work.calendar = m_calendar;
    m_readingIniPath = work.iniPath;
    m_loadInFlight = true;
    watchForSilence(silenceLimitMs());
    // A read on a network folder may sleep in the kernel for as long as its
    // server is away, and nothing is lost where it is cut off at the end:
    // its thread is never waited for.
    Background::run(
        this, [work = std::move(work)]() mutable { return readStation(std::move(work)); },
        [this](Result<LoadWork> done) {
            if (done) {
                loadAnswered(std::move(done).value());
                return;
            }
            LoadWork failed;
            failed.error = done.error();
            loadAnswered(std::move(failed));
        },
        Background::AtExit::Abandon);
}

KalvoCore::LoadWork KalvoCore::readStation(LoadWork work) {
    // Each step notes that it was passed: where a later one fails, what the
    // steps before it read still counts.
    const Result<void> done = Attempt([&work] {
        if (!work.station) {
            work.station = std::make_shared<StationLock>(work.iniPath);
            if (!work.station->acquired()) {
                work.heldElsewhere = true;
                work.busyText = work.station->busyText();
                return;
            }
        } else if (work.takeStation) {
            // Only the Kalvo that holds the station issues; one that takes it
            // only now reads the files anew below.
            work.station->ensureHeld();
        }
        work.stationHeld = work.station->held();
        work.pastStation = true;
        const TIssueLog log(work.logPath);
        log.EnsureExists();
        work.logWarning = log.WritableByOthersWarning();
        work.logChecked = true;
        const QDate today = work.now.date();
        const TTicketStore store(work.iniPath);
        store.CheckUsable();
        // The station's calendar, whoever runs the program: today is the
        // same day in its files for every account.
        work.calendar = store.ReadCalendar();
        // [Ticket] Nr where it is today's, and the day's own count, which
        // holds where the clock visited another day since; in every format
        // the station's files use.
        work.stored = store.ReadHighestOfDay(today);
        work.printerIndex = store.ReadPrinterIndex();
        work.storeRead = true;
        // The log witnesses what was handed out today: a store that lost its
        // count (replaced, overwritten, edited by hand, restored from a
        // backup) must not hand out today's numbers a second time.
        QMap<QDate, qint32> days;
        work.logged = log.HighestNumberOfDay(work.calendar, today, &work.logMark, &days);
        work.complete = true;
        // The days' counts are the venue's figures: where the store holds
        // less than the log witnesses, the log's count goes back into it.
        days.insert(today, work.logged);
        for (auto day = days.cbegin(); day != days.cend(); ++day) {
            if (day.value() > 0 && store.ReadHighestOfDay(day.key()) < day.value())
                work.behind.append({day.key(), day.value()});
        }
    });
    if (!done)
        work.error = done.error();
    return work;
}

void KalvoCore::loadAnswered(LoadWork done) {
    m_loadInFlight = false;
    m_silence.stop();
    const bool wasSilent = std::exchange(m_silent, false);
    if (done.station)
        m_station = done.station;
    m_stationHeld = done.stationHeld;
    const bool first = !std::exchange(m_firstAnswered, true);
    if (done.heldElsewhere) {
        m_heldElsewhere = true;
        m_busyText = done.busyText;
        m_loaded = false;
        if (wasSilent)
            Q_EMIT timeLineChanged(m_timeLine);
        setState(first ? State::HeldElsewhere : State::NotLoaded);
        Q_EMIT loadEnded(false);
        loadFollows();
        return;
    }
    if (done.pastStation) {
        FIniPath = done.iniPath;
        FLogPath = done.logPath;
    }
    if (done.storeRead) {
        m_calendar = done.calendar;
        FPrinterIndex = done.printerIndex;
    }
    if (done.complete) {
        FCurrentNr = qint32(qMax(done.stored, qint64(done.logged)));
        m_loadedDay = done.now.date();
        m_logMark = done.logMark;
    }
    if (done.pastStation)
        m_loaded = done.complete;
    // What the window shows and is told, in the order the load found it.
    if (done.pastStation)
        showTime(done.now);
    else if (wasSilent)
        Q_EMIT timeLineChanged(m_timeLine);
    if (done.logChecked)
        reportLogOpenToOthers(done.logWarning);
    if (done.complete) {
        Q_EMIT numberChanged(FCurrentNr);
        if (done.logged > done.stored)
            reportStoreBehind(done.now.date(), done.logged, done.stored);
        restoreDayCounts(done.behind);
    }
    if (!done.error.isEmpty())
        Q_EMIT said(Kind::Error, done.error, QString());
    setState(m_loaded ? State::Loaded : State::NotLoaded);
    Q_EMIT loadEnded(m_loaded);
    loadFollows();
}

void KalvoCore::loadFollows() {
    if (m_issue == IssueStep::WaitingForLoad) {
        m_issueSawLoad = true;
        continueIssue();
    }
    // A load asked for meanwhile (the clock dialog closed while this one
    // hung) reads at its own moment; after the issue, where one writes now.
    if (std::exchange(m_loadAgain, false))
        load();
}

void KalvoCore::watchForSilence(int limitMs) {
    m_silent = false;
    m_silenceAfterMs = limitMs;
    m_silence.start(limitMs);
}

void KalvoCore::folderSilent() {
    const bool writing = m_issue == IssueStep::Writing;
    if (!m_loadInFlight && !writing)
        return;
    m_silent = true;
    Q_EMIT timeLineChanged(unreachableTimeLine());
    // Said once for the hang; a press that waited for the load is refused
    // with it. An issue that writes goes on once the folder answers: its
    // number is shown and printed then.
    Q_EMIT said(Kind::Error, unreachableText(), QString());
    if (writing)
        return;
    setState(State::Silent);
    if (m_issue == IssueStep::WaitingForLoad)
        endIssue(0);
}

void KalvoCore::showTime(const QDateTime& now) {
    m_timeLine =
        QStringLiteral("%1 %2").arg(WeekdayName(now.date()), QString::fromUtf8(m_calendar.stamp(now)));
    Q_EMIT timeLineChanged(m_timeLine);
}

void KalvoCore::setState(State state) {
    m_state = state;
    Q_EMIT stateChanged(state);
}

void KalvoCore::restoreDayCounts(const QList<std::pair<QDate, qint32>>& behind) {
    if (behind.isEmpty())
        return;
    // Written under the store's lock, which an issue of another station may
    // hold a while: on a worker, the window answers meanwhile. An issue in
    // between is no harm: a count is only ever raised. A write that began is
    // let finish at the program's end, within the end's bound.
    ++m_restoringDayCounts;
    Background::run(
        this, [iniPath = FIniPath, behind] { return TTicketStore(iniPath).RaiseDayCounts(behind); },
        [this, behind, loadedDay = m_loadedDay, calendar = m_calendar, iniPath = FIniPath,
         logPath = FLogPath](const Result<QList<QDate>>& raised) {
            --m_restoringDayCounts;
            if (!raised) {
                Q_EMIT said(Kind::Error, raised.error(), QString());
                Q_EMIT dayCountsRestored();
                return;
            }
            QStringList others;
            for (const auto& [day, count] : behind) {
                if (day != loadedDay && raised.value().contains(day))
                    others.append(
                        QStringLiteral("%1 (%2)").arg(QString::fromUtf8(calendar.key(day))).arg(count));
            }
            if (!others.isEmpty())
                Q_EMIT said(Kind::Warning,
                            QStringLiteral("Die Tageszahlen in %1 lagen hinter dem Protokoll %2 zurück und "
                                           "wurden aus ihm ergänzt: %3.")
                                .arg(iniPath, logPath, others.join(QStringLiteral(", "))),
                            QString());
            Q_EMIT dayCountsRestored();
        });
}

void KalvoCore::reportLogOpenToOthers(const QString& warning) {
    // Once for each state found, not again at every load.
    if (warning == m_reportedOpenLog)
        return;
    m_reportedOpenLog = warning;
    if (!warning.isEmpty())
        Q_EMIT said(Kind::Warning, warning, QString());
}

void KalvoCore::reportStoreBehind(const QDate& day, qint32 logged, qint64 stored) {
    // Once for what was found, not again at every load until the next issue.
    if (m_reportedBehind == qMakePair(day, logged))
        return;
    m_reportedBehind = qMakePair(day, logged);
    // One behind: the log's line of the last issue was written, its store
    // was not (the power went, or the program ended, between the two).
    // More: the store is older than the log (a backup put back, a hand edit).
    const QString what =
        qint64(logged) == stored + 1
            ? QStringLiteral(
                  "Die letzte Ausgabe wurde unterbrochen (Stromausfall oder Absturz): Die Nummer %1 "
                  "war schon ausgegeben. Die nächste Nummer ist %2.")
            : QStringLiteral("Der gespeicherte Zählerstand war nicht mehr aktuell: Heute wurden schon die "
                             "Nummern bis %1 ausgegeben. Die nächste Nummer ist %2.");
    Q_EMIT said(Kind::Warning, what.arg(logged).arg(qint64(logged) + 1),
                QStringLiteral("Der Zählerstand in %1 stand auf %2, das Protokoll %3 nennt %4.")
                    .arg(FIniPath)
                    .arg(stored)
                    .arg(FLogPath)
                    .arg(logged));
}

void KalvoCore::issue() {
    if (m_issue != IssueStep::None)
        return;
    // The folder does not answer: nothing is started, and the read under
    // way is left to itself.
    if (m_loadInFlight && m_silent) {
        Q_EMIT said(Kind::Error, unreachableText(), QString());
        Q_EMIT issueEnded(0);
        return;
    }
    m_issue = IssueStep::WaitingForLoad;
    m_issueOwnLoad = false;
    m_issueSawLoad = false;
    continueIssue();
}

void KalvoCore::continueIssue() {
    if (m_issue != IssueStep::WaitingForLoad || m_loadInFlight)
        return; // the load's answer, or its silence, goes on from here
    if (m_loaded && m_stationHeld) {
        startWrite();
        return;
    }
    // After a load that failed the printer and the day may be stale: the
    // issue loads again first, and issues nothing if that fails. A load it
    // waited for that failed has said why already.
    if (m_issueOwnLoad || (m_issueSawLoad && !m_loaded) || m_state == State::HeldElsewhere) {
        endIssue(0);
        return;
    }
    m_issueOwnLoad = true;
    startLoad(true);
}

void KalvoCore::startWrite() {
    m_issue = IssueStep::Writing;
    IssueWork work;
    work.iniPath = FIniPath;
    work.logPath = FLogPath;
    work.now = Clock::now();
    // Past midnight the numbers of the day the window loaded on go on, until
    // the next load: the coats of the evening still hang on their hooks.
    if (m_loadedDay != work.now.date())
        work.continued = m_loadedDay;
    work.logMark = m_logMark;
    work.continuedLogMark = m_continuedLogMark;
    // The write may wait for the store's lock and for a reader of the log,
    // each a bounded time; silent past both and the limit, the folder does
    // not answer, and the operator is told so.
    watchForSilence(TTicketStore::LockTimeoutMs() + TIssueLog::AppendWaitMs() + silenceLimitMs());
    // The files are written on a worker: a reader of the log may make the
    // append wait, and the window keeps painting meanwhile. A number being
    // logged and stored is let finish at the program's end, within the
    // end's bound (Background::leave); the log's line before the store
    // keeps the files right wherever the bound cuts it off.
    Background::run(
        this, [work = std::move(work)]() mutable { return writeIssue(std::move(work)); },
        [this](Result<IssueWork> done) { issueWritten(std::move(done).value()); });
}

KalvoCore::IssueWork KalvoCore::writeIssue(IssueWork work) {
    // The number comes from the files as they are now, read under the
    // store's lock, never from what this window counted: another station
    // (two PCs on one folder), a store put back from a copy or a clock that
    // visited another day all show there. What was done before a step
    // failed (a number logged) goes back with the failure.
    const Result<void> done = Attempt([&] {
        const QDate today = work.now.date();
        const TIssueLog log(work.logPath);
        TTicketStore(work.iniPath)
            .WriteNextIssue(
                today, work.continued,
                [&](const StationCalendar& calendar, const QDate& day) {
                    TTicketStore::Logged logged;
                    TIssueLog::DayMark* mark = day == today ? &work.logMark : &work.continuedLogMark;
                    logged.highest = log.HighestNumberOfDay(calendar, day, mark, nullptr, &logged.highestOwn);
                    return logged;
                },
                [&](qint32 issued, const StationCalendar& calendar) {
                    // Logged first, then stored: a full disk or a power cut
                    // between the two never leaves the store ahead of the
                    // log, and a line that could not be written uses up no
                    // number. Logged: it is this window's number now.
                    log.AppendIssue(calendar, work.now, issued);
                    work.number = issued;
                    work.calendar = calendar;
                });
    });
    if (!done)
        work.error = done.error();
    return work;
}

void KalvoCore::issueWritten(IssueWork done) {
    m_silence.stop();
    if (std::exchange(m_silent, false))
        Q_EMIT timeLineChanged(m_timeLine);
    m_logMark = done.logMark;
    m_continuedLogMark = done.continuedLogMark;
    if (done.number > 0) {
        m_calendar = done.calendar;
        FCurrentNr = done.number;
    }
    // Shown once stored and logged; a step that failed ends the issue there.
    const bool issued = done.number > 0 && done.error.isEmpty();
    if (issued)
        Q_EMIT numberChanged(done.number);
    if (!done.error.isEmpty())
        Q_EMIT said(Kind::Error, done.error, QString());
    endIssue(issued ? done.number : 0);
}

void KalvoCore::endIssue(qint32 issued) {
    m_issue = IssueStep::None;
    Q_EMIT issueEnded(issued);
    // A load asked for meanwhile (the clock dialog closed) reads the files
    // as the issue left them.
    if (std::exchange(m_loadAfterIssue, false))
        load();
}
