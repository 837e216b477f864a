// The counting behind Ostrim's overview: days, weeks, months and years, the
// totals, the arrivals per hour from the issue log, and the CSV export.
#include "PeriodCsv.h"
#include "PeriodOverview.h"
#include "RegionalDate.h"
#include "TestFiles.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// ReadDays() asks a store for nothing but ReadDayCount(), so a table in memory can take the place
// of the ini file. Keys are dates as a default StationCalendar writes them, and a day without an
// entry counts 0, which is how a gap in the store is expressed.
struct TableStore {
    QMap<QString, qint32> counts;
    qint64 ReadDayCount(const QDate& day) const {
        return counts.value(QString::fromUtf8(StationCalendar().key(day)), 0);
    }
};

using Counts = QMap<QString, qint32>;

// Keys are written the German way, such as 08.03.2024, to match the key that TableStore looks up
// while LC_TIME is de_DE.
Counts counts(std::initializer_list<std::pair<const char*, qint32>> days) {
    Counts table;
    for (const auto& [key, count] : days)
        table.insert(QString::fromLatin1(key), count);
    return table;
}
} // namespace

class TestPeriodOverview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(std::setlocale(LC_TIME, "de_DE.UTF-8")); }
    void cleanup() { std::setlocale(LC_TIME, "de_DE.UTF-8"); }
    void daysAndTotals_data();
    void daysAndTotals();
    void bars_data();
    void bars();
    void barLabelsFollowTheShortDate_data();
    void barLabelsFollowTheShortDate();
    void logCoverage_data();
    void logCoverage();
    void arrivals_data();
    void arrivals();
    void arrivalsUnderOtherTimeFormat();
    void csvBytes();
    void computeWithoutLog();
    void computeWhileLogIsAppended();
    void csvNames_data();
    void csvNames();
    void csvOfOneStationOfSeveral();
    void csvOpensInGnumeric_data();
    void csvOpensInGnumeric();
    void totalsPastThirtyTwoBits();
};

void TestPeriodOverview::daysAndTotals_data() {
    QTest::addColumn<Counts>("store");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QList<qint32>>("counts");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("daysWithTickets");
    QTest::addColumn<QDate>("busiest");
    // 12 + 40 + 57 = 109 over three days with tickets; the four others of the week stay in the
    // list as zeros.
    const Counts week = counts({{"04.03.2024", 12}, {"06.03.2024", 40}, {"08.03.2024", 57}});
    QTest::newRow("a week") << week << QDate(2024, 3, 4) << QDate(2024, 3, 10)
                            << QList<qint32>{12, 0, 40, 0, 57, 0, 0} << qint64(109) << qint64(3)
                            << QDate(2024, 3, 8);
    QTest::newRow("month end and 29 February")
        << counts({{"28.02.2024", 5}, {"29.02.2024", 7}, {"01.03.2024", 9}}) << QDate(2024, 2, 28)
        << QDate(2024, 3, 1) << QList<qint32>{5, 7, 9} << qint64(21) << qint64(3) << QDate(2024, 3, 1);
    // A negative count is read as 0: it neither lowers the total nor makes a day with tickets, so
    // 0, -4 and 2 give a total of 2 on one day.
    QTest::newRow("zero and negative counts")
        << counts({{"01.03.2024", 0}, {"02.03.2024", -4}, {"03.03.2024", 2}}) << QDate(2024, 3, 1)
        << QDate(2024, 3, 3) << QList<qint32>{0, 0, 2} << qint64(2) << qint64(1) << QDate(2024, 3, 3);
    // A reversed period is no error but an empty list, with a null date as the busiest day.
    QTest::newRow("first day after last day") << week << QDate(2024, 3, 10) << QDate(2024, 3, 4)
                                              << QList<qint32>{} << qint64(0) << qint64(0) << QDate();
    QTest::newRow("busiest day: the first of two")
        << counts({{"01.03.2024", 9}, {"02.03.2024", 9}}) << QDate(2024, 3, 1) << QDate(2024, 3, 2)
        << QList<qint32>{9, 9} << qint64(18) << qint64(2) << QDate(2024, 3, 1);
}

void TestPeriodOverview::daysAndTotals() {
    QFETCH(Counts, store);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QList<qint32>, counts);
    QFETCH(qint64, total);
    QFETCH(qint64, daysWithTickets);
    QFETCH(QDate, busiest);
    const TPeriodOverview::Days days = TPeriodOverview::ReadDays(TableStore{store}, first, last);
    QCOMPARE(QList<qint32>(days.counts.begin(), days.counts.end()), counts);
    const TPeriodOverview::Totals totals = TPeriodOverview::Sum(days);
    QCOMPARE(totals.total, total);
    QCOMPARE(totals.daysWithTickets, daysWithTickets);
    QCOMPARE(totals.busiestDay, busiest);
    // The average is over days with tickets, 109 / 3 for the week and not 109 / 7. With no such
    // day it is 0.0, so no division by zero arises.
    QCOMPARE(totals.averagePerDayWithTickets,
             daysWithTickets ? double(total) / double(daysWithTickets) : 0.0);
}

void TestPeriodOverview::bars_data() {
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("barCount");
    QTest::addColumn<QString>("firstLabel");
    QTest::addColumn<QString>("lastLabel");
    QTest::newRow("a week: days") << QDate(2024, 3, 4) << QDate(2024, 3, 10)
                                  << int(TPeriodOverview::Unit::Day) << 7 << "04.03."
                                  << "10.03.";
    // 31 days of January, 29 of February and 2 of March: 62 days still get a bar each.
    QTest::newRow("62 days: days") << QDate(2024, 1, 1) << QDate(2024, 3, 2)
                                   << int(TPeriodOverview::Unit::Day) << 62 << "01.01."
                                   << "02.03.";
    // 31.12.2024 lies in the first week of 2025: each bar names its own week,
    // with the year where the weeks are of two years.
    QTest::newRow("a year: weeks") << QDate(2024, 1, 1) << QDate(2024, 12, 31)
                                   << int(TPeriodOverview::Unit::Week) << 53 << "KW 1/24"
                                   << "KW 1/25";
    // 8 January is a Monday and 22 December a Sunday: exactly 50 whole weeks, 2 to 51. They all
    // belong to one year, so the labels name none.
    QTest::newRow("weeks of one year")
        << QDate(2024, 1, 8) << QDate(2024, 12, 22) << int(TPeriodOverview::Unit::Week) << 50 << "KW 2"
        << "KW 51";
    // March 2022 and March 2025 are both there in part, from the 15th and up to the 14th, so three
    // years make 36 + 1 = 37 bars.
    QTest::newRow("three years: months")
        << QDate(2022, 3, 15) << QDate(2025, 3, 14) << int(TPeriodOverview::Unit::Month) << 37 << "03.2022"
        << "03.2025";
    QTest::newRow("20 years: years") << QDate(2007, 1, 1) << QDate(2026, 12, 31)
                                     << int(TPeriodOverview::Unit::Year) << 20 << "2007"
                                     << "2026";
    QTest::newRow("first day after last day")
        << QDate(2024, 3, 10) << QDate(2024, 3, 4) << int(TPeriodOverview::Unit::Day) << 0 << ""
        << "";
}

void TestPeriodOverview::bars() {
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, unit);
    QFETCH(int, barCount);
    QFETCH(QString, firstLabel);
    QFETCH(QString, lastLabel);
    // One ticket a day: every bar counts the days of the period it covers.
    Counts store;
    for (QDate day = first; day <= last; day = day.addDays(1))
        store.insert(RegionalDate(day), 1);
    const TPeriodOverview::Days days = TPeriodOverview::ReadDays(TableStore{store}, first, last);
    QCOMPARE(int(TPeriodOverview::UnitFor(days)), unit);
    const auto bars = TPeriodOverview::Bars(days, TPeriodOverview::Unit(unit));
    QCOMPARE(int(bars.size()), barCount);
    qint64 sum = 0;
    for (const auto& bar : bars) {
        // A bar is cut at the ends of the period, so its first and last day are those counted and
        // not those of the whole week or month. With a ticket a day its count equals its days: the
        // last week's bar of 2024 covers 30 and 31 December and must count 2.
        QVERIFY(bar.first >= first && bar.last <= last && bar.first <= bar.last);
        QCOMPARE(bar.count, bar.first.daysTo(bar.last) + 1);
        sum += bar.count;
    }
    QCOMPARE(sum, TPeriodOverview::Sum(days).total);
    // front() and back() of an empty vector are undefined, so the reversed period ends here.
    if (barCount == 0)
        return;
    QCOMPARE(bars.front().label, firstLabel);
    QCOMPARE(bars.back().label, lastLabel);
    QCOMPARE(bars.front().first, first);
    QCOMPARE(bars.back().last, last);
    // Each bar starts the day after the one before ends, so no day is lost or counted twice. With
    // the first and last bar checked above, the whole period is covered.
    for (size_t i = 1; i < bars.size(); ++i)
        QCOMPARE(bars[i].first, bars[i - 1].last.addDays(1));
}

void TestPeriodOverview::barLabelsFollowTheShortDate_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("dayLabel");
    QTest::addColumn<QString>("monthLabel");
    QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << "08.03."
                           << "03.2024";
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << "03/08"
                           << "03/2024";
    // The Czech short date has no leading zeros and keeps its point after the day and the month,
    // so 8 March is 8.3. and the month alone 3.2024.
    QTest::newRow("cs_CZ") << QByteArray("cs_CZ.UTF-8") << "8.3."
                           << "3.2024";
}

void TestPeriodOverview::barLabelsFollowTheShortDate() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, dayLabel);
    QFETCH(QString, monthLabel);
    // Labels in the same order and separators as the page's dates (DateKey).
    QVERIFY(std::setlocale(LC_TIME, locale.constData()));
    const TPeriodOverview::Days week =
        TPeriodOverview::ReadDays(TableStore{Counts()}, QDate(2024, 3, 8), QDate(2024, 3, 14));
    const TPeriodOverview::Days years =
        TPeriodOverview::ReadDays(TableStore{Counts()}, QDate(2024, 3, 1), QDate(2027, 2, 28));
    // Bars() writes the labels in the setting of the moment, so both calls stand between the two
    // setlocale() calls. The German setting is back before the comparisons, which leave the
    // function when they fail. The unit is given outright; UnitFor() has no part in it.
    const auto days = TPeriodOverview::Bars(week, TPeriodOverview::Unit::Day);
    const auto months = TPeriodOverview::Bars(years, TPeriodOverview::Unit::Month);
    QVERIFY(std::setlocale(LC_TIME, "de_DE.UTF-8"));
    QCOMPARE(days.front().label, dayLabel);
    QCOMPARE(months.front().label, monthLabel);
}

void TestPeriodOverview::logCoverage_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    const QDate first(2024, 3, 1);
    const QDate last(2024, 3, 31);
    // The log reaches from 28 February to 2 April; what it covers is cut to the period asked for,
    // so the answer is 1 to 31 March.
    QTest::newRow("the whole period and more")
        << QByteArray("28.02.2024 10:00:00 1\r\n02.04.2024 10:00:00 1\r\n") << first << last;
    QTest::newRow("begins in the period")
        << QByteArray("10.03.2024 10:00:00 1\r\n31.03.2024 10:00:00 2\r\n") << QDate(2024, 3, 10) << last;
    QTest::newRow("ends in the period")
        << QByteArray("01.01.2024 10:00:00 1\r\n20.03.2024 10:00:00 2\r\n") << first << QDate(2024, 3, 20);
    QTest::newRow("all of it before the period")
        << QByteArray("01.01.2024 10:00:00 1\r\n") << QDate() << QDate();
    QTest::newRow("empty log") << QByteArray() << QDate() << QDate();
    // 32.03.2024 is no date, so that line does not extend the coverage: 15 March is both the first
    // and the last day.
    QTest::newRow("unreadable lines do not count")
        << QByteArray("Notiz\r\n15.03.2024 10:00:00 1\r\n32.03.2024 10:00:00 2\r\n") << QDate(2024, 3, 15)
        << QDate(2024, 3, 15);
}

void TestPeriodOverview::logCoverage() {
    QFETCH(QByteArray, log);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    const QDate first(2024, 3, 1);
    const QDate last(2024, 3, 31);
    // The days covered are worked out from the lines read, also from those outside the period,
    // which count for no hour: one of 28 February shows that the log was already kept when March
    // began.
    const auto covered = TPeriodOverview::CountArrivals(log, first, last).covered(first, last);
    QCOMPARE(covered.first, from);
    QCOMPARE(covered.second, to);
}

void TestPeriodOverview::arrivals_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QList<qint64>>("hours"); // hour, count pairs
    QTest::addColumn<qint64>("unreadable");
    QTest::newRow("lines of the period") << QByteArray("08.03.2024 14:05:09 57\r\n08.03.2024 14:59:59 58\r\n"
                                                       "09.03.2024 09:00:00 1\r\n")
                                         << QList<qint64>{14, 2, 9, 1} << qint64(0);
    // A stamp of midnight may lack its time: a date followed by the number alone is read as
    // 00:00:00. The second line lies one second later, so both fall into hour 0.
    QTest::newRow("first second of a day counts for hour 0")
        << QByteArray("09.03.2024 1\r\n09.03.2024 00:00:01 2\r\n") << QList<qint64>{0, 2} << qint64(0);
    QTest::newRow("lines of other days count nowhere")
        << QByteArray("07.03.2024 23:59:59 300\r\n10.03.2024 08:00:00 1\r\n08.03.2024 20:00:00 5\r\n")
        << QList<qint64>{20, 1} << qint64(0);
    // Five lines fail: the empty one, the word, the one without a number, the hour 25 and the
    // month 13. The last line has no line end and still counts, for hour 11. In the other rows the
    // line end at the very end does not make a further, empty line.
    QTest::newRow("unreadable lines are counted")
        << QByteArray("08.03.2024 14:05:09 57\r\n\r\nKaffeepause\r\n08.03.2024 14:05:09\r\n"
                      "08.03.2024 25:00:00 3\r\n32.13.2024 10:00:00 4\r\n08.03.2024 11:00:00 5")
        << QList<qint64>{14, 1, 11, 1} << qint64(5);
    QTest::newRow("a negative number is a number")
        << QByteArray("08.03.2024 10:00:00 -1\r\n") << QList<qint64>{10, 1} << qint64(0);
    QTest::newRow("empty log") << QByteArray() << QList<qint64>{} << qint64(0);
}

void TestPeriodOverview::arrivals() {
    QFETCH(QByteArray, log);
    QFETCH(QList<qint64>, hours);
    QFETCH(qint64, unreadable);
    const TPeriodOverview::Hours counted =
        TPeriodOverview::CountArrivals(log, QDate(2024, 3, 8), QDate(2024, 3, 9));
    std::array<qint64, 24> expected{};
    for (qsizetype i = 0; i + 1 < hours.size(); i += 2)
        expected[size_t(hours[i])] = hours[i + 1];
    for (int hour = 0; hour < 24; ++hour)
        QCOMPARE(counted.arrivals[size_t(hour)], expected[size_t(hour)]);
    QCOMPARE(counted.unreadable, unreadable);
}

void TestPeriodOverview::arrivalsUnderOtherTimeFormat() {
    // A station whose days were written under en_US: 12-hour times with AM
    // and PM, whoever looks.
    const StationCalendar american(QList<QByteArrayView>{"12/17/2026"});
    // The one day given can only be month first, as there is no month 17; that settles the
    // calendar on en_US although LC_TIME is German.
    QCOMPARE(american.format().locale, "en_US");
    const QByteArray log = american.stamp(QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9))) + " 1\r\n" +
                           american.stamp(QDateTime(QDate(2024, 3, 8), QTime(9, 5, 9))) + " 2\r\n" +
                           american.stamp(QDateTime(QDate(2024, 3, 8), QTime(0, 0, 0))) + " 3\r\n";
    QCOMPARE(log.left(23), QByteArray("03/08/2024 02:05:09 PM "));
    // The station's calendar goes along as the last argument. 02:05:09 PM has to land in hour 14,
    // and midnight, which a 12-hour clock calls 12, in hour 0 and not in hour 12.
    const TPeriodOverview::Hours counted =
        TPeriodOverview::CountArrivals(log, QDate(2024, 3, 8), QDate(2024, 3, 8), american);
    QCOMPARE(counted.unreadable, qint64(0));
    QCOMPARE(counted.arrivals[14], qint64(1));
    QCOMPARE(counted.arrivals[9], qint64(1));
    QCOMPARE(counted.arrivals[0], qint64(1));
}

void TestPeriodOverview::csvBytes() {
    TPeriodOverview::Figures figures;
    figures.days = TPeriodOverview::ReadDays(TableStore{counts({{"08.03.2024", 57}, {"10.03.2024", 3}})},
                                             QDate(2024, 3, 8), QDate(2024, 3, 10));
    figures.totals = TPeriodOverview::Sum(figures.days);
    TPeriodOverview::Hours hours;
    hours.arrivals[14] = 57;
    hours.arrivals[9] = 3;
    hours.unreadable = 2;
    figures.hours = hours;
    // The byte order mark stands in a literal of its own, since the first letters of Datum would
    // otherwise be read as further hex digits of the escape.
    QByteArray expected = "\xEF\xBB\xBF"
                          "Datum;\"Marken\"\r\n08.03.2024;57\r\n09.03.2024;0\r\n10.03.2024;3\r\nSumme;60\r\n"
                          "\r\nStunde;\"Ankünfte\"\r\n";
    for (int hour = 0; hour < 24; ++hour)
        expected += QByteArray::number(hour) + ';' + (hour == 14 ? "57" : hour == 9 ? "3" : "0") + "\r\n";
    // With no unreadable lines this row is left out, and the file ends with hour 23.
    expected += "Zeilen nicht lesbar;2\r\n";
    QCOMPARE(TPeriodOverview::Csv(figures), expected);
    // Without the log, the hours are left out.
    figures.hours.reset();
    QVERIFY(TPeriodOverview::Csv(figures).endsWith("Summe;60\r\n"));
}

void TestPeriodOverview::computeWithoutLog() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ticket.ini"));
    QVERIFY(writeBytes(ini, "[08.03.2024]\r\nNr=57\r\n"));
    const QString log = dir.filePath(QStringLiteral("data.sys"));
    const TPeriodOverview::Figures figures =
        TPeriodOverview::Compute(ini, log, QDate(2024, 3, 1), QDate(2024, 3, 8));
    QCOMPARE(figures.totals.total, qint64(57));
    QVERIFY(!figures.hours);
    QCOMPARE(figures.logError,
             QStringLiteral("Datei %1 kann nicht geöffnet werden: Die Datei %1 gibt es nicht").arg(log));
}

void TestPeriodOverview::computeWhileLogIsAppended() {
    // The own log is read as "Protokoll" reads it: not while Kalvo appends,
    // and the page names who holds it.
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ticket.ini"));
    QVERIFY(writeBytes(ini, "[08.03.2024]\r\nNr=57\r\n"));
    const QString log = dir.filePath(QStringLiteral("data.sys"));
    QVERIFY(writeBytes(log, "08.03.2024 14:05:09 57\r\n"));
    const int writer = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(writer >= 0);
    const auto release = qScopeGuard([writer] { ::close(writer); });
    QVERIFY(::flock(writer, LOCK_EX | LOCK_NB) == 0);
    const TPeriodOverview::Figures figures =
        TPeriodOverview::Compute(ini, log, QDate(2024, 3, 1), QDate(2024, 3, 8));
    QCOMPARE(figures.totals.total, qint64(57));
    QVERIFY(!figures.hours);
    QCOMPARE(
        figures.logError,
        QStringLiteral("Datei %1 kann nicht geöffnet werden: Die Datei %1 ist von einem anderen Programm "
                       "gesperrt (Prozess %2 „tst_period_over“ des Kontos %3)")
            .arg(log)
            .arg(QCoreApplication::applicationPid())
            .arg(QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name)));
}

namespace {
// Two counters of a venue, with the given names and a day's counts each.
TPeriodOverview::Figures venueOf(const QList<QPair<QString, qint32>>& counters) {
    // Each counter is read and summed by itself first, as Combine() is given counters with their
    // days and totals in place. All cover the same single day, which is also the period handed to
    // Combine().
    std::vector<TPeriodOverview::Counter> all;
    for (const auto& [name, count] : counters) {
        TPeriodOverview::Counter counter{name};
        counter.days = TPeriodOverview::ReadDays(TableStore{counts({{"08.03.2024", count}})},
                                                 QDate(2024, 3, 8), QDate(2024, 3, 8));
        counter.totals = TPeriodOverview::Sum(counter.days);
        all.push_back(counter);
    }
    return TPeriodOverview::Combine(std::move(all), QDate(2024, 3, 8), QDate(2024, 3, 8));
}
} // namespace

void TestPeriodOverview::csvNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("field");
    QTest::newRow("plain") << QStringLiteral("Theke Ost") << QByteArray("\"Theke Ost\"");
    QTest::newRow("a semicolon") << QStringLiteral("Theke;Semikolon") << QByteArray("\"Theke;Semikolon\"");
    QTest::newRow("a quote") << QStringLiteral("Die \"große\" Theke")
                             << QByteArray("\"Die \"\"große\"\" Theke\"");
    QTest::newRow("a line end") << QStringLiteral("Theke\nOst") << QByteArray("\"Theke\nOst\"");
    // Spreadsheets may take a field starting with =, +, - or @ as a formula even when it is
    // quoted. An apostrophe is put in front of it, inside the quotes, so the name stays text.
    QTest::newRow("a formula") << QStringLiteral("=SUMME(A1:A9)") << QByteArray("\"'=SUMME(A1:A9)\"");
    QTest::newRow("a plus") << QStringLiteral("+49 Theke") << QByteArray("\"'+49 Theke\"");
    QTest::newRow("a minus") << QStringLiteral("-Theke") << QByteArray("\"'-Theke\"");
    QTest::newRow("an at sign") << QStringLiteral("@Theke") << QByteArray("\"'@Theke\"");
    QTest::newRow("a formula with a semicolon") << QStringLiteral("=A;B") << QByteArray("\"'=A;B\"");
}

void TestPeriodOverview::csvNames() {
    QFETCH(QString, name);
    QFETCH(QByteArray, field);
    const QByteArray csv = TPeriodOverview::Csv(venueOf({{QStringLiteral("Diese Station"), 5}, {name, 7}}));
    // The header has as many fields as every row: the name is one field,
    // quoted as every heading after the first.
    QVERIFY2(csv.startsWith("\xEF\xBB\xBF"
                            "Datum;\"Diese Station\";" +
                            field + ";\"Summe\"\r\n"),
             csv.constData());
    QVERIFY(csv.contains("\r\n08.03.2024;5;7;12\r\n"));
}

void TestPeriodOverview::csvOfOneStationOfSeveral() {
    // One counter of a venue, saved alone: its header names it.
    TPeriodOverview::Figures figures = venueOf({{QStringLiteral("Theke;Ost"), 7}});
    // With counters empty, Csv() takes the form of one station: no sum column and stationName as
    // the heading, where a station without a name gets "Marken". The days left by Combine() are
    // those of the single counter.
    figures.counters.clear();
    figures.stationName = QStringLiteral("Theke;Ost");
    QVERIFY(TPeriodOverview::Csv(figures).startsWith("\xEF\xBB\xBF"
                                                     "Datum;\"Theke;Ost\"\r\n08.03.2024;7\r\n"));
}

void TestPeriodOverview::csvOpensInGnumeric_data() {
    QTest::addColumn<QStringList>("counters"); // empty: one station alone
    QTest::newRow("one station") << QStringList();
    QTest::newRow("a venue, a name with a semicolon")
        << QStringList{QStringLiteral("Diese Station"), QStringLiteral("Theke;Ost"), QStringLiteral("West")};
}

void TestPeriodOverview::csvOpensInGnumeric() {
    QFETCH(QStringList, counters);
    const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
    if (ssconvert.isEmpty())
        QSKIP("ssconvert is missing (gnumeric; scripts/setup.sh --test)");
    TPeriodOverview::Figures figures;
    if (counters.isEmpty()) {
        figures.days = TPeriodOverview::ReadDays(TableStore{counts({{"01.02.2024", 98}, {"02.02.2024", 26}})},
                                                 QDate(2024, 2, 1), QDate(2024, 2, 2));
        figures.totals = TPeriodOverview::Sum(figures.days);
    } else {
        QList<QPair<QString, qint32>> venue;
        for (const QString& name : std::as_const(counters))
            venue.append({name, qint32(10 * (venue.size() + 1))});
        figures = venueOf(venue);
    }
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("Übersicht.csv"));
    QVERIFY(writeBytes(csv, TPeriodOverview::Csv(figures)));
    // Gnumeric's own import of a .csv, under a German setting, as a manager opens it.
    QProcess convert;
    // Added to a copy of the present environment, so PATH and the rest stay; LC_ALL overrides LANG
    // and the single LC_ settings.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    convert.setProcessEnvironment(environment);
    const QString sheet = dir.filePath(QStringLiteral("sheet.gnumeric"));
    convert.start(ssconvert, {csv, sheet});
    QVERIFY(convert.waitForFinished(120000));
    QCOMPARE(convert.exitCode(), 0);
    // A .gnumeric file is XML compressed with gzip, which unpacks it to standard output here.
    QProcess unpack;
    unpack.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), sheet});
    QVERIFY(unpack.waitForFinished(60000));
    const QString xml = QString::fromUtf8(unpack.readAllStandardOutput());
    // The cells: row, column, type (40 a number or date, 60 text), format, value.
    QMap<QPair<int, int>, QPair<int, QString>> cells;
    QMap<QPair<int, int>, QString> formats;
    // The format is optional in the pattern, and its group is empty for a cell without one. Rows
    // and columns count from 0, so row 0 holds the headings and column 0 the days.
    static const QRegularExpression cell(QStringLiteral(
        R"re(<gnm:Cell Row="(\d+)" Col="(\d+)" ValueType="(\d+)"(?: ValueFormat="([^"]*)")?>([^<]*)<)re"));
    for (auto match = cell.globalMatch(xml); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const QPair<int, int> at{found.captured(1).toInt(), found.captured(2).toInt()};
        cells.insert(at, {found.captured(3).toInt(), found.captured(5)});
        formats.insert(at, found.captured(4));
    }
    // The date and one count, or for a venue the date, each counter and the sum: 3 + 2 = 5.
    const int columns = counters.isEmpty() ? 2 : int(counters.size()) + 2;
    // The headings are text, each in a column of its own.
    for (int column = 0; column < columns; ++column)
        QVERIFY2(cells.value({0, column}).first == 60, qPrintable(xml.left(3000)));
    // Were the name split at its semicolon, this cell would hold a part of it and the columns
    // after it would move one to the right.
    if (!counters.isEmpty())
        QCOMPARE(cells.value({0, 2}).second, QStringLiteral("Theke;Ost"));
    // The first day a date (of the first of February), the counts numbers.
    QCOMPARE(cells.value({1, 0}).first, 40);
    // Dates and counts share type 40; the year in the format tells a date from a plain number.
    QVERIFY2(formats.value({1, 0}).contains(QLatin1String("yyyy")), qPrintable(formats.value({1, 0})));
    for (int column = 1; column < columns; ++column)
        QCOMPARE(cells.value({1, column}).first, 40);
    QCOMPARE(cells.value({1, 1}).second, counters.isEmpty() ? QStringLiteral("98") : QStringLiteral("10"));
}

void TestPeriodOverview::totalsPastThirtyTwoBits() {
    // Two counters with a day each at the largest number: the sums need 64 bits.
    const TPeriodOverview::Figures figures =
        venueOf({{QStringLiteral("Theke Ost"), 2147483647}, {QStringLiteral("Theke West"), 2147483600}});
    // One operand is widened before the addition, as two 32-bit numbers would overflow: 2147483647
    // + 2147483600 = 4294967247, past the signed 32-bit range.
    const qint64 sum = qint64(2147483647) + 2147483600;
    QCOMPARE(figures.totals.total, sum);
    QCOMPARE(figures.days.counts.front(), sum);
    QCOMPARE(figures.totals.busiestCount, sum);
    QCOMPARE(figures.bars.front().count, sum);
    const QByteArray csv = TPeriodOverview::Csv(figures);
    QVERIFY(csv.contains("08.03.2024;2147483647;2147483600;4294967247\r\n"));
    QVERIFY(csv.contains("Summe;2147483647;2147483600;4294967247\r\n"));
}

QTEST_GUILESS_MAIN(TestPeriodOverview)
#include "tst_period_overview.moc"
