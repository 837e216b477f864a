// A history of a station over time, with real Kalvo processes on one station
// folder: numbers issued, stations quit, killed and started again (a second
// one on the same PC, and one on another PC that does not see this PC's
// station lock), the clock set to other days and back, time passing over
// midnight, the store put back from an older copy and the write lock file
// removed by another account. A seeded random sequence; the seed is printed
// and can be given again with GARDEROBE_HISTORY_SEED to replay a history.
//
// Each start is made under a regional setting drawn from a table, as the
// accounts of a shared station PC have them (German, American, British,
// Bulgarian, Czech, none): the station's calendar is the same for all.
//
// Checked all along: no number is issued twice on one day. At the end: the
// log holds distinct numbers within each day, whatever format a line's date
// is in, and (after a last start, which puts back what the log witnesses)
// every day's count in the store is at least its highest logged number.
//
// A second sequence cuts the power in the middle of issues: Kalvo killed at
// a random moment of an issue, again and again, and started anew.
#include "IniDocument.h"
#include "StationCalendar.h"
#include "StationProcess.h"
#include "TestFiles.h"
#include "TicketStore.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <array>
#include <clocale>
#include <memory>
#include <sys/stat.h>

namespace {
constexpr int Steps = 300;
// Two stations of this PC (only one may run at a time) and one of another PC.
constexpr int Slots = 3;
constexpr int OtherComputer = 2;
const QDateTime Start(QDate(2026, 12, 17), QTime(9, 0));
const QStringList RegionalSettings{QStringLiteral("de_DE.UTF-8"), QStringLiteral("en_US.UTF-8"),
                                   QStringLiteral("en_GB.UTF-8"), QStringLiteral("bg_BG.UTF-8"),
                                   QStringLiteral("cs_CZ.UTF-8"), QStringLiteral("C")};

// The day a log line's date key names, in whichever format it was written;
// invalid where formats disagree or none reads it.
QDate dayOfKey(const QByteArray& key) {
    QDate day;
    for (const DayFormat& format : DayFormats::all()) {
        const QDate read = DayFormats::read(format, key);
        if (!read.isValid())
            continue;
        if (day.isValid() && day != read)
            return {};
        day = read;
    }
    return day;
}

struct Station {
    std::unique_ptr<StationProcess> process;
    bool running() const { return process && process->running(); }
};
} // namespace

class TestIssueHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(std::setlocale(LC_TIME, "C")); }
    void history();
    void powerCutDuringIssue();

private:
    QString m_context; // the seed and the step, for every failure
};

void TestIssueHistory::history() {
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is missing (util-linux)");
    const quint32 seed = qEnvironmentVariableIsSet("GARDEROBE_HISTORY_SEED")
                             ? quint32(qEnvironmentVariableIntValue("GARDEROBE_HISTORY_SEED"))
                             : QRandomGenerator::global()->generate();
    qInfo("history seed %u (replay with GARDEROBE_HISTORY_SEED=%u)", seed, seed);
    QRandomGenerator random(seed);

    QTemporaryDir dir;
    // A station folder that another account may write in, as a group's is.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const QString iniPath = dir.filePath(QStringLiteral("ticket.ini"));
    const QString logPath = dir.filePath(QStringLiteral("data.sys"));
    const QString backupPath = dir.filePath(QStringLiteral("backup.ini"));

    std::array<Station, Slots> stations;
    QDateTime trueTime = Start;       // what the clocks should say; time passes
    int thisPcOffset = 0;             // days this PC's clock stands off the true day
    QMap<QDate, QSet<qint32>> issued; // each day's numbers, as the stations answered
    QStringList journal;

    const auto clockOf = [&](int slot) {
        return slot == OtherComputer ? trueTime : trueTime.addDays(thisPcOffset);
    };
    const auto fail = [&](const QString& what) {
        return qPrintable(QStringLiteral("seed %1, step %2: %3\n%4")
                              .arg(seed)
                              .arg(journal.size())
                              .arg(what, journal.mid(qMax(0, journal.size() - 12)).join(QLatin1Char('\n'))));
    };
    const auto startStation = [&](int slot) {
        stations[slot].process = std::make_unique<StationProcess>();
        const QString locale = RegionalSettings.at(int(random.bounded(quint32(RegionalSettings.size()))));
        stations[slot].process->setRegionalSetting(locale);
        journal << QStringLiteral("station %1 starts under LANG=%2").arg(slot).arg(locale);
        const bool ready = stations[slot].process->start(dir.path(), clockOf(slot), slot == OtherComputer);
        if (ready)
            return QByteArray("ready");
        const QByteArray answer = stations[slot].process->lastAnswer();
        stations[slot].process->kill(); // ended on its own, or stuck
        return answer;
    };
    const auto localRunning = [&] { return stations[0].running() || stations[1].running(); };

    QCOMPARE(startStation(0), QByteArray("ready"));
    for (int step = 0; step < Steps; ++step) {
        const quint32 roll = random.bounded(100u);
        const int slot = int(random.bounded(quint32(Slots)));
        if (roll < 40) {
            if (!stations[slot].running())
                continue;
            const QByteArray answer = stations[slot].process->press();
            journal << QStringLiteral("station %1 issues at %2: %3")
                           .arg(slot)
                           .arg(clockOf(slot).toString(Qt::ISODate), QString::fromUtf8(answer));
            QVERIFY2(answer.startsWith("issued "), fail(QString::fromUtf8(answer)));
            const qint32 number = answer.mid(7).toInt();
            const QDate day = clockOf(slot).date();
            QVERIFY2(!issued[day].contains(number),
                     fail(QStringLiteral("%1 twice on %2").arg(number).arg(day.toString(Qt::ISODate))));
            issued[day].insert(number);
        } else if (roll < 52) {
            // Time passes, over midnight now and then: no load.
            trueTime = trueTime.addSecs(qint64(random.bounded(1u, 240u)) * 60);
            journal << QStringLiteral("time passes to %1").arg(trueTime.toString(Qt::ISODate));
            for (int other = 0; other < Slots; ++other) {
                if (stations[other].running())
                    QCOMPARE(stations[other].process->setTime(clockOf(other)), QByteArray("ok"));
            }
        } else if (roll < 64) {
            // This PC's clock set to another day with the clock dialog, or right again.
            const quint32 kind = random.bounded(4u);
            thisPcOffset = kind == 0   ? 0
                           : kind == 1 ? int(random.bounded(1u, 4u)) * (random.bounded(2u) ? 1 : -1)
                           : kind == 2 ? (random.bounded(2u) ? 365 : -365)
                                       : 0;
            journal << QStringLiteral("this PC's clock to %1").arg(clockOf(0).toString(Qt::ISODate));
            for (int local = 0; local < OtherComputer; ++local) {
                if (!stations[local].running())
                    continue;
                const QByteArray answer = stations[local].process->setClock(clockOf(local));
                QVERIFY2(answer.startsWith("loaded ") || answer.startsWith("warning "),
                         fail(QString::fromUtf8(answer)));
            }
        } else if (roll < 72) {
            if (stations[slot].running())
                continue;
            const bool refused = slot != OtherComputer && localRunning();
            const QByteArray answer = startStation(slot);
            journal << QStringLiteral("station %1 starts: %2").arg(slot).arg(QString::fromUtf8(answer));
            // A second Kalvo on this PC is refused; the other PC's starts.
            QVERIFY2(answer == (refused ? QByteArray("busy") : QByteArray("ready")),
                     fail(QString::fromUtf8(answer)));
        } else if (roll < 78) {
            if (!stations[slot].running() || slot == 0)
                continue;
            journal << QStringLiteral("station %1 quits").arg(slot);
            stations[slot].process->quit();
        } else if (roll < 81) {
            if (!stations[slot].running())
                continue;
            journal << QStringLiteral("station %1 is killed").arg(slot);
            stations[slot].process->kill();
        } else if (roll < 87) {
            journal << QStringLiteral("a copy of the store is kept");
            QFile::remove(backupPath);
            if (QFile::exists(iniPath))
                QVERIFY(QFile::copy(iniPath, backupPath));
        } else if (roll < 93) {
            if (!QFile::exists(backupPath))
                continue;
            // Put back as a restore does: a whole file renamed over the store.
            journal << QStringLiteral("the store is put back from the older copy");
            const QString restored = iniPath + QStringLiteral(".restored");
            QFile::remove(restored);
            QVERIFY(QFile::copy(backupPath, restored));
            QVERIFY(::rename(QFile::encodeName(restored).constData(),
                             QFile::encodeName(iniPath).constData()) == 0);
        } else {
            // Another account cleans up "stale lock files".
            journal << QStringLiteral("another account removes ticket.ini.lock");
            QProcess remover;
            remover.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")),
                          {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                           QStringLiteral("--clear-groups"), QStringLiteral("rm"), QStringLiteral("-f"),
                           iniPath + QStringLiteral(".lock")});
            QVERIFY(remover.waitForFinished(60000));
            QCOMPARE(remover.exitCode(), 0);
            QVERIFY(!QFile::exists(iniPath + QStringLiteral(".lock")));
        }
        if (!stations[0].running() && !stations[1].running() && !stations[OtherComputer].running()) {
            journal << QStringLiteral("station 0 starts again");
            QCOMPARE(startStation(0), QByteArray("ready"));
        }
    }
    for (Station& station : stations) {
        if (station.running())
            station.process->quit();
    }
    // A last start: it reads the log's end and puts back what it witnesses.
    thisPcOffset = 0;
    {
        StationProcess last;
        QVERIFY2(last.start(dir.path(), trueTime), fail(QString::fromUtf8(last.lastAnswer())));
        last.quit();
    }

    // The log: distinct numbers within each day, and all that the stations said they issued.
    QMap<QDate, QList<qint32>> logged;
    for (const QByteArray& raw : fileBytes(logPath).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // "<date> [<time>] <number>": the date is what stands before the
        // time's first colon's word, or before the number.
        const QByteArray stamp = line.left(line.lastIndexOf(' '));
        QDate day;
        for (qsizetype cut = stamp.size(); cut > 0 && !day.isValid(); cut = stamp.left(cut).lastIndexOf(' '))
            day = dayOfKey(stamp.left(cut));
        QVERIFY2(day.isValid(), fail(QStringLiteral("a log line without a day: ") + QString::fromUtf8(line)));
        logged[day].append(line.split(' ').last().toInt());
    }
    const TTicketStore store(iniPath);
    for (auto day = logged.cbegin(); day != logged.cend(); ++day) {
        const QString name = day.key().toString(Qt::ISODate);
        const QSet<qint32> distinct(day.value().cbegin(), day.value().cend());
        QVERIFY2(distinct.size() == day.value().size(),
                 fail(name + QStringLiteral(": a number twice in the log")));
        QVERIFY2(distinct == issued.value(day.key()),
                 fail(name + QStringLiteral(": the log is not what was issued")));
        const qint32 highest = *std::max_element(day.value().cbegin(), day.value().cend());
        QVERIFY2(store.ReadHighestOfDay(day.key()) >= highest,
                 fail(QStringLiteral("%1 counts %2 in the store, below the logged %3")
                          .arg(name)
                          .arg(store.ReadHighestOfDay(day.key()))
                          .arg(highest)));
    }
    QVERIFY2(issued.size() == logged.size(), fail(QStringLiteral("days issued but not logged")));
    qInfo("%lld days, %d steps", qint64(logged.size()), Steps);
}

QTEST_GUILESS_MAIN(TestIssueHistory)
void TestIssueHistory::powerCutDuringIssue() {
    const quint32 seed = qEnvironmentVariableIsSet("GARDEROBE_HISTORY_SEED")
                             ? quint32(qEnvironmentVariableIntValue("GARDEROBE_HISTORY_SEED"))
                             : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    QTemporaryDir dir;
    const QString iniPath = dir.filePath(QStringLiteral("ticket.ini"));
    const QString logPath = dir.filePath(QStringLiteral("data.sys"));
    const QDate day = Start.date();
    const auto logged = [&] { // the day's numbers in the log, each once
        QList<qint32> numbers;
        for (const QByteArray& line : fileBytes(logPath).split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            if (fields.size() == 3 && dayOfKey(fields[0]) == day)
                numbers.append(fields[2].toInt());
        }
        return numbers;
    };
    constexpr int Rounds = 60;
    int cutsWithLineWritten = 0;
    int cutsBeforeTheStore = 0; // of those, cut before the store took the number
    for (int round = 0; round < Rounds; ++round) {
        const QString context =
            QStringLiteral("seed %1 (GARDEROBE_HISTORY_SEED), round %2").arg(seed).arg(round);
        StationProcess station;
        QVERIFY2(station.start(dir.path(), Start.addSecs(round)), qPrintable(context));
        const QList<qint32> before = logged();
        const qint32 highest = before.isEmpty() ? 0 : *std::max_element(before.begin(), before.end());
        // The number shown after the cut is one the log holds (0: none yet).
        QCOMPARE(station.shown(), "idle " + QByteArray::number(highest));
        // The store never claims more than the log witnesses.
        QVERIFY2(TTicketStore(iniPath).ReadDayCount(day) <= highest, qPrintable(context));
        // The cut: at a random moment of the issue (its files take a few
        // milliseconds, each flushed to disk).
        station.startPress();
        QThread::usleep(random.bounded(8000u));
        station.kill();
        const QList<qint32> after = logged();
        cutsWithLineWritten += after.size() > before.size() ? 1 : 0;
        QVERIFY2(after.size() - before.size() <= 1, qPrintable(context));
        if (after.size() > before.size()) {
            QVERIFY2(after.last() == highest + 1, qPrintable(context));
            cutsBeforeTheStore += TTicketStore(iniPath).ReadDayCount(day) < after.last() ? 1 : 0;
        }
    }
    // A last start counts on after the log, with no number twice.
    StationProcess station;
    QVERIFY(station.start(dir.path(), Start.addSecs(Rounds)));
    const QList<qint32> numbers = logged();
    const qint32 highest = numbers.isEmpty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
    QCOMPARE(QSet<qint32>(numbers.begin(), numbers.end()).size(), numbers.size());
    QCOMPARE(station.press(), "issued " + QByteArray::number(highest + 1));
    station.quit();
    qInfo("power cut seed %u: %d rounds, %d cut after the log line was written (%d before the store took it)",
          seed, Rounds, cutsWithLineWritten, cutsBeforeTheStore);
}

#include "tst_issue_history.moc"
