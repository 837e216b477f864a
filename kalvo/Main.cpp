#include "Main.h"

#include "Background.h"
#include "Clock.h"
#include "ClockIcon.h"
#include "Datum.h"
#include "Diagnostics.h"
#include "Guarded.h"
#include "IssueButton.h"
#include "IssueLog.h"
#include "Messages.h"
#include "ProgramFile.h"
#include "RegionalDate.h"
#include "StationLock.h"
#include "StationPaths.h"
#include "TicketPrinter.h"
#include "TicketStore.h"
#include "UiFonts.h"
#include "WindowLook.h"

#include <QLabel>

#include <QPushButton>
#include <QToolButton>
#include <optional>
#include <utility>

TFmain::TFmain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Fmain"));
    SetUpFixedWindow(this, QStringLiteral("Garderobe"), QSize(260, 123));
    setAttribute(Qt::WA_QuitOnClose);

    Label1 = new QLabel(QStringLiteral("Aktuelle Nr: "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(SansSerifFont(19, true));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(25, 31, 116, 24);

    lnr = new QLabel(QStringLiteral("lnr"), this);
    lnr->setObjectName(QStringLiteral("lnr"));
    lnr->setFont(SansSerifFont(19, true));
    lnr->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette red = lnr->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lnr->setPalette(red);
    lnr->setGeometry(138, 31, 25, 24);

    lzeit = new QLabel(QStringLiteral("lzeit"), this);
    lzeit->setObjectName(QStringLiteral("lzeit"));
    lzeit->setFont(SansSerifFont(16));
    lzeit->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lzeit->setGeometry(0, 103, 260, 20);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setIcon(ClockIcon());
    SpeedButton1->setIconSize(QSize(16, 16));
    SpeedButton1->setGeometry(10, 75, 23, 22);

    BTprint = new TIssueButton(QStringLiteral("Nächste Nr"), this);
    BTprint->setObjectName(QStringLiteral("BTprint"));
    BTprint->setFont(SansSerifFont(13, true));
    BTprint->setAutoDefault(false);
    BTprint->setGeometry(140, 71, 95, 25);
    setFocusProxy(BTprint);

    connect(BTprint, &QPushButton::clicked, this, &TFmain::BTprintClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFmain::SpeedButton1Click);

    CentreOnScreen(this);

    // What the first load has to say opens over the window once it is on
    // screen: the operator sees the counter and its number with it.
    const Messages::ShownOverWindow overThisWindow(this);
    runGuarded([this] { FormCreate(); });
}

TFmain::~TFmain() = default;

void TFmain::setAusdruck(TicketPrinter* ausdruck) {
    m_ausdruck = ausdruck;
}

void TFmain::FormCreate() {
    load();
}

void TFmain::load() {
    m_loaded = false;
    const QDateTime now = Clock::now();
    showTime(now);
    FIniPath = TStationPaths::IniPath();
    if (!m_station)
        m_station = std::make_unique<StationLock>(FIniPath);
    FLogPath = TStationPaths::LogPath(ProgramFile::path());
    const TIssueLog log(FLogPath);
    log.EnsureExists();
    reportLogOpenToOthers(log.WritableByOthersWarning());
    qint64 stored = 0;
    {
        const TTicketStore store(FIniPath);
        store.CheckUsable();
        // The station's calendar, whoever runs the program: today is the
        // same day in its files for every account.
        m_calendar = store.ReadCalendar();
        // [Ticket] Nr where it is today's, and the day's own count, which
        // holds where the clock visited another day since; in every format
        // the station's files use.
        stored = store.ReadHighestOfDay(now.date());
        FPrinterIndex = store.ReadPrinterIndex();
    }
    showTime(now);
    // The log witnesses what was handed out today: a store that lost its
    // count (replaced, overwritten, edited by hand, restored from a backup)
    // must not hand out today's numbers a second time.
    QMap<QDate, qint32> otherDays;
    const qint32 logged = log.HighestNumberOfDay(m_calendar, now.date(), &m_logMark, &otherDays);
    FCurrentNr = qint32(qMax(stored, qint64(logged)));
    showNumber(FCurrentNr);
    m_loadedDay = now.date();
    m_loaded = true;
    if (logged > stored)
        reportStoreBehind(now.date(), logged, stored);
    otherDays.insert(now.date(), logged);
    restoreDayCounts(otherDays);
}

void TFmain::showTime(const QDateTime& now) {
    lzeit->setText(
        QStringLiteral("%1 %2").arg(WeekdayName(now.date()), QString::fromUtf8(m_calendar.stamp(now))));
}

void TFmain::restoreDayCounts(const QMap<QDate, qint32>& logged) {
    // The days' counts are the venue's figures: where the store holds less
    // than the log witnesses, the log's count goes back into the store.
    QList<std::pair<QDate, qint32>> behind;
    {
        const TTicketStore store(FIniPath);
        for (auto day = logged.cbegin(); day != logged.cend(); ++day) {
            if (day.value() > 0 && store.ReadHighestOfDay(day.key()) < day.value())
                behind.append({day.key(), day.value()});
        }
    }
    if (behind.isEmpty())
        return;
    // Written under the store's lock, which an issue of another station may
    // hold a while: on a worker, the window answers meanwhile. An issue in
    // between is no harm: a count is only ever raised.
    ++m_restoringDayCounts;
    Background::run(
        this, [iniPath = FIniPath, behind] { return TTicketStore(iniPath).RaiseDayCounts(behind); },
        [this, behind, loadedDay = m_loadedDay, calendar = m_calendar](const Result<QList<QDate>>& raised) {
            --m_restoringDayCounts;
            if (!raised) {
                Messages::showError(raised.error());
                return;
            }
            QStringList others;
            for (const auto& [day, count] : behind) {
                if (day != loadedDay && raised.value().contains(day))
                    others.append(
                        QStringLiteral("%1 (%2)").arg(QString::fromUtf8(calendar.key(day))).arg(count));
            }
            if (!others.isEmpty())
                Messages::showWarning(
                    QStringLiteral("Die Tageszahlen in %1 lagen hinter dem Protokoll %2 zurück und wurden "
                                   "aus ihm ergänzt: %3.")
                        .arg(FIniPath, FLogPath, others.join(QStringLiteral(", "))));
        });
}

void TFmain::reportLogOpenToOthers(const QString& warning) {
    // Once for each state found, not again at every load.
    if (warning == m_reportedOpenLog)
        return;
    m_reportedOpenLog = warning;
    if (!warning.isEmpty())
        Messages::showWarning(warning);
}

void TFmain::reportStoreBehind(const QDate& day, qint32 logged, qint64 stored) {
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
    Messages::showWarning(what.arg(logged).arg(qint64(logged) + 1),
                          QStringLiteral("Der Zählerstand in %1 stand auf %2, das Protokoll %3 nennt %4.")
                              .arg(FIniPath)
                              .arg(stored)
                              .arg(FLogPath)
                              .arg(logged));
}

QString TFmain::stationBusyText() const {
    return m_station ? m_station->busyText() : QString();
}

void TFmain::showNumber(qint32 number) {
    lnr->setText(QString::number(number));
    lnr->adjustSize();
}

void TFmain::BTprintClick() {
    // The window answers while the number is written and the tickets print:
    // no second issue, and no reload by the clock dialog, may start before
    // this one has ended.
    BTprint->setEnabled(false);
    SpeedButton1->setEnabled(false);
    std::optional<IssueWork> work;
    runGuarded([this, &work] { work = prepareIssue(); });
    if (!work) {
        endIssue();
        return;
    }
    // The files are written on a worker: a reader of the log may make the
    // append wait, and the window keeps painting meanwhile.
    Background::run(
        this, [work = std::move(*work)]() mutable { return writeIssue(std::move(work)); },
        [this](Result<IssueWork> done) { issueWritten(std::move(done).value()); });
}

void TFmain::issueWritten(IssueWork done) {
    m_logMark = done.logMark;
    m_continuedLogMark = done.continuedLogMark;
    if (done.number > 0)
        m_calendar = done.calendar;
    if (done.number > 0)
        FCurrentNr = done.number;
    // Shown once stored and logged; a step that failed ends the issue there.
    if (done.number > 0 && done.error.isEmpty()) {
        showNumber(done.number);
        // On screen now, before the printout is even begun.
        repaint();
    }
    if (!done.error.isEmpty() && !m_closed)
        Messages::showError(done.error);
    if (done.number > 0 && done.error.isEmpty() && m_ausdruck && !m_closed)
        printCopy(done.number, FPrinterIndex, 1);
    else
        endIssue();
}

void TFmain::printCopy(qint32 number, qint32 printerIndex, int copy) {
    // Each copy is a job of its own; the second begins when the first is answered.
    m_ausdruck->PrintTicket(
        number, printerIndex, [this, number, printerIndex, copy](const PrintOutcome& outcome) {
            if (m_closed) {
                // The program ends: the number is stored and
                // logged, the copies left go to support's log.
                if (copy == 1)
                    Diagnostics::note(QStringLiteral("Marke %1: die zweite Kopie wurde nach "
                                                     "dem Schließen nicht mehr gedruckt")
                                          .arg(number));
                return;
            }
            if (outcome.failed()) {
                // The copy after a failed one is not tried.
                Messages::showError(outcome.error);
                endIssue();
                return;
            }
            if (!outcome.notice.isEmpty())
                m_printNotice = outcome.notice;
            if (copy == 1) {
                printCopy(number, printerIndex, 2);
                return;
            }
            endIssue();
        });
}

void TFmain::endIssue() {
    // Told once per issue, though both of its jobs wait.
    if (!m_printNotice.isEmpty())
        Messages::showWarning(std::exchange(m_printNotice, QString()));
    SpeedButton1->setEnabled(true);
    BTprint->setEnabled(true);
    BTprint->setFocus();
    Q_EMIT issueEnded();
}

void TFmain::closeEvent(QCloseEvent* event) {
    m_closed = true;
    Messages::windowsClosed();
    QWidget::closeEvent(event);
}

bool TFmain::stationHeldElsewhere() const {
    return m_station && !m_station->acquired();
}

TFmain::IssueWork TFmain::prepareIssue() {
    // Only the Kalvo that holds the station issues. One that takes it only
    // now may hold a number that another Kalvo has counted on from since.
    if (m_station && m_station->ensureHeld())
        m_loaded = false;
    // After a load that failed, the printer and the day may be stale: load
    // again, and issue nothing if that fails.
    if (!m_loaded)
        load();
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
    return work;
}

TFmain::IssueWork TFmain::writeIssue(IssueWork work) {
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

void TFmain::SpeedButton1Click() {
    if (!Fdatum)
        Fdatum = new TFdatum(this);
    Fdatum->exec();
    runGuarded([this] { load(); });
}
