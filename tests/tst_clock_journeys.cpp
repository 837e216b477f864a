// The clock's journeys through the days, with real Kalvo stations: the
// operator sets the clock to another day (by mistake, or to mend a time zone),
// issues there, and sets it right again; stations are restarted; the store is
// lost on the way. Whatever the order of the days, no number is handed out
// twice on one day, and no day's count in ticket.ini ever goes down.
#include "RegionalDate.h"
#include "StationProcess.h"
#include "TestFiles.h"
#include "TicketStore.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

namespace {
// The day the journeys begin on, and its morning.
const QDateTime Start(QDate(2026, 12, 17), QTime(10, 0));

// The numbers of each day in the log: date key → numbers in the order logged.
QMap<QString, QList<qint32>> loggedNumbers(const QString& logPath) {
    QMap<QString, QList<qint32>> days;
    for (const QByteArray& raw : fileBytes(logPath).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split(' ');
        days[QString::fromLocal8Bit(parts.first())].append(parts.last().toInt());
    }
    return days;
}

// What a journey must keep: within each day the numbers are distinct, and
// the store's count of each day is at least its highest logged number.
QString journeyFaults(const QString& iniPath, const QString& logPath) {
    QStringList faults;
    const TTicketStore store(iniPath);
    const QMap<QString, QList<qint32>> days = loggedNumbers(logPath);
    for (auto day = days.cbegin(); day != days.cend(); ++day) {
        QSet<qint32> seen;
        for (const qint32 number : day.value()) {
            if (seen.contains(number))
                faults << QStringLiteral("%1: %2 twice").arg(day.key()).arg(number);
            seen.insert(number);
        }
        const qint32 highest = *std::max_element(day.value().cbegin(), day.value().cend());
        if (store.ReadDayCount(day.key()) < highest)
            faults << QStringLiteral("%1: count %2 below the logged %3")
                          .arg(day.key())
                          .arg(store.ReadDayCount(day.key()))
                          .arg(highest);
    }
    return faults.join(QStringLiteral("; "));
}
} // namespace

class TestClockJourneys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(std::setlocale(LC_TIME, "de_DE.UTF-8")); }
    void journey_data();
    void journey();
};

void TestClockJourneys::journey_data() {
    // Steps: "issue N" presses N times; "day ±N", "year ±N" set the clock
    // that far from the first day ("day 0" sets it right); "restart" ends
    // the station and starts it again; "lose store" removes ticket.ini.
    QTest::addColumn<QString>("steps");
    QTest::newRow("back a day and forward") << "issue 5; day -1; issue 1; day 0; issue 3";
    QTest::newRow("back a day and forward, restarted")
        << "issue 5; day -1; issue 1; restart; day 0; issue 2; restart; issue 1";
    QTest::newRow("forward a year and back") << "issue 4; year 1; issue 2; year 0; issue 2";
    QTest::newRow("back a year and forward") << "issue 4; year -1; issue 2; day 0; issue 2";
    QTest::newRow("back a week with several issues and forward")
        << "issue 6; day -7; issue 9; restart; issue 3; day 0; issue 4";
    QTest::newRow("several hops in one day") << "issue 2; day -1; issue 1; day 0; issue 1; day -2; issue 2; "
                                                "day 0; issue 1; day 1; issue 1; day 0; "
                                                "issue 2";
    QTest::newRow("the store lost after a hop")
        << "issue 5; day -1; issue 2; lose store; day 0; issue 3; restart; issue 1";
    QTest::newRow("the store lost after a hop, then back again")
        << "issue 5; day -1; issue 2; day 0; issue 1; lose store; day -1; issue 1; day 0; issue 2";
}

void TestClockJourneys::journey() {
    QFETCH(QString, steps);
    QTemporaryDir dir;
    const QString iniPath = dir.filePath(QStringLiteral("ticket.ini"));
    const QString logPath = dir.filePath(QStringLiteral("data.sys"));
    // The day before the journey was a busy one already.
    QByteArray before;
    for (int number = 1; number <= 40; ++number)
        before += RegionalDate(Start.date().addDays(-1)).toLocal8Bit() + " 18:00:00 " +
                  QByteArray::number(number) + "\r\n";
    QVERIFY(writeBytes(logPath, before));
    QVERIFY(writeBytes(iniPath, "[" + RegionalDate(Start.date().addDays(-1)).toLocal8Bit() + "]\r\nNr=40\r\n"));

    QDateTime clock = Start;
    auto station = std::make_unique<StationProcess>();
    QVERIFY(station->start(dir.path(), clock));
    QMap<QString, qint32> counts; // each day's count, as high as it was seen
    QMap<QString, qint32> issuedOn;
    const auto checkCounts = [&](const QString& step) {
        const TTicketStore store(iniPath);
        for (auto day = counts.begin(); day != counts.end(); ++day) {
            const qint32 now = store.ReadDayCount(day.key());
            QVERIFY2(now >= day.value(), qPrintable(QStringLiteral("after \"%1\" %2 counts %3, was %4")
                                                        .arg(step, day.key())
                                                        .arg(now)
                                                        .arg(day.value())));
        }
    };
    for (const QString& rawStep : steps.split(QLatin1Char(';'))) {
        const QString step = rawStep.trimmed();
        const QStringList words = step.split(QLatin1Char(' '));
        if (words[0] == QLatin1String("issue")) {
            for (int i = 0; i < words[1].toInt(); ++i) {
                clock = clock.addSecs(60);
                QCOMPARE(station->setTime(clock), QByteArray("ok"));
                const QByteArray answer = station->press();
                QVERIFY2(answer.startsWith("issued "), answer.constData());
                const QString key = RegionalDate(clock.date());
                const qint32 number = answer.mid(7).toInt();
                counts[key] = qMax(counts.value(key), number);
            }
        } else if (words[0] == QLatin1String("day") || words[0] == QLatin1String("year")) {
            const int by = words[1].toInt();
            const QDate day =
                words[0] == QLatin1String("day") ? Start.date().addDays(by) : Start.date().addYears(by);
            clock = QDateTime(day, clock.time());
            // A store found behind the log is told (a warning), not refused.
            const QByteArray answer = station->setClock(clock);
            QVERIFY2(answer.startsWith("loaded ") || answer.startsWith("warning "), answer.constData());
        } else if (words[0] == QLatin1String("restart")) {
            station->quit();
            station = std::make_unique<StationProcess>();
            QVERIFY2(station->start(dir.path(), clock), station->lastAnswer().constData());
        } else if (words[0] == QLatin1String("lose")) {
            QVERIFY(QFile::remove(iniPath));
            counts.clear(); // what the store held is gone: the counts start anew
            continue;
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        checkCounts(step);
    }
    station->quit();
    const QString faults = journeyFaults(iniPath, logPath);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    if (!steps.contains(QLatin1String("lose store")))
        QVERIFY(TTicketStore(iniPath).ReadDayCount(RegionalDate(Start.date().addDays(-1))) >= 40);
}

QTEST_GUILESS_MAIN(TestClockJourneys)
#include "tst_clock_journeys.moc"
