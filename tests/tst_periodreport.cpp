/*
 * Checks the listing TPeriodReport::Build makes from a store and an inclusive range of days, in
 * which only days with a positive count get a line. Build takes any type with the right read
 * methods, so one group of tests feeds it a table held in memory that logs the days read, and the
 * other a TTicketStore on a file in a temporary directory. A wrapper around the real store changes
 * that file in the middle of a run. Whole listings are compared with expectedListing, which gets
 * just the expected day lines.
 */
#include "ListingText.h"
#include "PeriodReport.h"
#include "TestFiles.h"
#include "TicketStore.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <functional>

namespace {
// A store that answers from a table and notes every day asked for; it has no
// other operation, so Build can call nothing else.
// (The days are noted by their German date key.)
struct RecordingStore {
    QMap<QString, qint32> counts;
    // Mutable because ReadDayCount is const yet has to log the call. Repeated reads of a day would
    // show up as repeated entries.
    mutable QStringList asked;
    qint64 ReadDayCount(const QDate& day) const {
        const QString dateKey = QString::fromUtf8(StationCalendar().key(day));
        asked.append(dateKey);
        // A day missing from the table reads as 0, and value() does not insert it, so the table
        // stays as the test filled it.
        return counts.value(dateKey, 0);
    }
    // Empty, so the day lines a test expects can come only from ReadDayCount.
    StationDays ReadDays() const { return {}; }
};

// The real store, with an action run before the read of one day.
struct StoreWithInterruption {
    // Held by reference, so the wrapped store must outlive this object.
    const TTicketStore& store;
    QString interruptedDay;
    std::function<void()> interruption;
    qint64 ReadDayCount(const QDate& day) const {
        // The action runs before the read is passed on, so a change it makes to that same day or
        // to a later one is in place when the day is read.
        if (QString::fromUtf8(StationCalendar().key(day)) == interruptedDay)
            interruption();
        return store.ReadDayCount(day);
    }
    const StationDays& ReadDays() const { return store.ReadDays(); }
};
} // namespace

class TestPeriodReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // setlocale returns null if the German locale is not installed. The check then fails and Qt
    // Test runs none of the tests, rather than letting them compare day keys under another locale.
    void initTestCase() { QVERIFY(std::setlocale(LC_TIME, "de_DE.UTF-8")); }
    void build_data();
    void build();
    void exampleLine();
    void readsEachDayOnceInOrder();
    void dayUnderAnotherDateFormat();
    void realStore_data();
    void realStore();
    void ticketIssuedDuringListingCounts();
};

// The rows choose only the range and the expected result; the counts they refer to are the table
// in build().
void TestPeriodReport::build_data() {
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("dayLines");
    // The number of days in the range, both ends included, whether or not a day gets a line.
    QTest::addColumn<int>("daysRead");

    QTest::newRow("no tickets, one day") << QDate(2024, 3, 2) << QDate(2024, 3, 2) << QStringList() << 1;
    // A reversed range is no error: no day is read and the listing is the same as for a range
    // without tickets.
    QTest::newRow("first day after last day") << QDate(2024, 3, 9) << QDate(2024, 3, 8) << QStringList() << 0;
    QTest::newRow("one day with tickets")
        << QDate(2024, 3, 1) << QDate(2024, 3, 1) << QStringList{QStringLiteral("  01.03.2024: 12")} << 1;
    // The 2nd has 0, the 3rd has -5 and the 4th to 7th are not in the table, so eight reads give
    // two lines.
    QTest::newRow("zero, negative and missing days skipped")
        << QDate(2024, 3, 1) << QDate(2024, 3, 8)
        << QStringList{QStringLiteral("  01.03.2024: 12"), QStringLiteral("  08.03.2024: 57")} << 8;
    QTest::newRow("29 February") << QDate(2024, 2, 28) << QDate(2024, 3, 1)
                                 << QStringList{QStringLiteral("  28.02.2024: 3"),
                                                QStringLiteral("  29.02.2024: 4"),
                                                QStringLiteral("  01.03.2024: 12")}
                                 << 3;
    // The lines follow the calendar and not the text of the keys, by which 01.01.2025 would sort
    // before 31.12.2024. The 30th and the 2nd are read but have no count.
    QTest::newRow("year end") << QDate(2024, 12, 30) << QDate(2025, 1, 2)
                              << QStringList{QStringLiteral("  31.12.2024: 200"),
                                             QStringLiteral("  01.01.2025: 1")}
                              << 4;
    QTest::newRow("month end") << QDate(2024, 4, 29) << QDate(2024, 5, 2)
                               << QStringList{QStringLiteral("  30.04.2024: 9")} << 4;
}

void TestPeriodReport::build() {
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QStringList, dayLines);
    QFETCH(int, daysRead);
    RecordingStore store;
    store.counts = {{QStringLiteral("28.02.2024"), 3},  {QStringLiteral("29.02.2024"), 4},
                    {QStringLiteral("01.03.2024"), 12}, {QStringLiteral("02.03.2024"), 0},
                    {QStringLiteral("03.03.2024"), -5}, {QStringLiteral("08.03.2024"), 57},
                    {QStringLiteral("30.04.2024"), 9},  {QStringLiteral("31.12.2024"), 200},
                    {QStringLiteral("01.01.2025"), 1}};
    const TextLines listing = TPeriodReport::Build(store, first, last);
    const QStringList lines = listing.toStringList();
    QCOMPARE(lines, expectedListing(dayLines));
    // join() puts line breaks only between lines, so text() must not end with one.
    QCOMPARE(listing.text(), lines.join(QLatin1Char('\n')));
    // The listing has 23 lines besides the day lines, so two days with tickets make 25. The fixed
    // number also guards against Build and expectedListing changing together.
    QCOMPARE(lines.size(), 23 + dayLines.size());
    QCOMPARE(store.asked.size(), daysRead);
}

void TestPeriodReport::exampleLine() {
    RecordingStore store;
    store.counts.insert(QStringLiteral("08.03.2024"), 57);
    const TextLines lines = TPeriodReport::Build(store, QDate(2024, 3, 8), QDate(2024, 3, 8));
    // Index 5 is the first day line, so exactly five lines stand before it.
    QCOMPARE(lines.at(5).toUtf8(), QByteArray("  08.03.2024: 57"));
    // The largest 32-bit value is written out in full, without grouping marks.
    QCOMPARE(TPeriodReport::DayLine(QStringLiteral("08.03.2024"), 2147483647),
             QStringLiteral("  08.03.2024: 2147483647"));
    // DayLine formats a negative count like any other; leaving such days out is up to Build.
    QCOMPARE(TPeriodReport::DayLine(QStringLiteral("08.03.2024"), -5), QStringLiteral("  08.03.2024: -5"));
}

void TestPeriodReport::readsEachDayOnceInOrder() {
    RecordingStore store;
    TPeriodReport::Build(store, QDate(2024, 2, 27), QDate(2024, 3, 2));
    // The inner parentheses keep the preprocessor from splitting the braced list at its commas
    // into extra macro arguments.
    QCOMPARE(store.asked, (QStringList{QStringLiteral("27.02.2024"), QStringLiteral("28.02.2024"),
                                       QStringLiteral("29.02.2024"), QStringLiteral("01.03.2024"),
                                       QStringLiteral("02.03.2024")}));
}

// The day is looked up as 08.03.2024, so a count stored under 03/08/2024 is not found, reads as 0
// and gives no line.
void TestPeriodReport::dayUnderAnotherDateFormat() {
    RecordingStore store;
    store.counts.insert(QStringLiteral("03/08/2024"), 57);
    QCOMPARE(TPeriodReport::Build(store, QDate(2024, 3, 8), QDate(2024, 3, 8)).toStringList(),
             expectedListing({}));
}

void TestPeriodReport::realStore_data() {
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("dayLines");
    QTest::newRow("no file") << QByteArray() << QDate(2024, 3, 1) << QDate(2024, 3, 31) << QStringList();
    // Nr=x and a section without Nr give no line, while 0x10 is read as hexadecimal 16. The
    // [Ticket] section is not a day and adds nothing, and the sections need not be in date order.
    QTest::newRow("values of every kind")
        << QByteArray(
               "[Ticket]\r\nTag=08.03.2024\r\nNr=57\r\n[07.03.2024]\r\nNr=x\r\n[08.03.2024]\r\nNr=57\r\n"
               "[06.03.2024]\r\nNr=0x10\r\n[05.03.2024]\r\n")
        << QDate(2024, 3, 1) << QDate(2024, 3, 31)
        << QStringList{QStringLiteral("  06.03.2024: 16"), QStringLiteral("  08.03.2024: 57")};
    // The 6th is followed by the second section of the 7th, which counts for nothing.
    QTest::newRow("twin sections")
        << QByteArray("[07.03.2024]\r\nNr=2\r\n[06.03.2024]\r\nNr=1\r\n[07.03.2024]\r\nNr=7\r\n"
                      "[08.03.2024]\r\nNr=9\r\n[05.03.2024]\r\nNr=3\r\n[09.03.2024]\r\nNr=4\r\n")
        << QDate(2024, 3, 5) << QDate(2024, 3, 9)
        << QStringList{QStringLiteral("  05.03.2024: 3"), QStringLiteral("  06.03.2024: 1"),
                       QStringLiteral("  07.03.2024: 2"), QStringLiteral("  08.03.2024: 9"),
                       QStringLiteral("  09.03.2024: 4")};
}

void TestPeriodReport::realStore() {
    QFETCH(QByteArray, content);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QStringList, dayLines);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ticket.ini"));
    // A null array leaves the path without a file, which differs from writing an empty one.
    if (!content.isNull())
        QVERIFY(writeBytes(path, content));
    const TTicketStore store(path);
    QCOMPARE(TPeriodReport::Build(store, first, last).toStringList(), expectedListing(dayLines));
}

void TestPeriodReport::ticketIssuedDuringListingCounts() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ticket.ini"));
    // Each day from the 1st to the 9th gets its own number as its count; the 10th has no ticket
    // yet.
    for (int day = 1; day <= 9; ++day)
        TTicketStore(path).WriteIssue(RegionalDate(QDate(2024, 3, day)), day);
    const TTicketStore store(path);
    // Kalvo issues tickets for the 7th and the 10th while the listing is at the 5th.
    const StoreWithInterruption interrupted{
        store, QStringLiteral("05.03.2024"), [&] {
            // Written through separate store objects on the same path, so the store being listed
            // can learn of it only from the file.
            TTicketStore(path).WriteIssue(QStringLiteral("07.03.2024"), 70);
            TTicketStore(path).WriteIssue(QStringLiteral("10.03.2024"), 1);
        }};
    QStringList dayLines;
    for (int day = 1; day <= 10; ++day) {
        // The 7th must show the new 70 instead of 7, and the 10th its first ticket: each count is
        // the one in force when its day is read, not when the listing began.
        const int count = day == 7 ? 70 : day == 10 ? 1 : day;
        dayLines.append(TPeriodReport::DayLine(RegionalDate(QDate(2024, 3, day)), count));
    }
    QCOMPARE(TPeriodReport::Build(interrupted, QDate(2024, 3, 1), QDate(2024, 3, 10)).toStringList(),
             expectedListing(dayLines));
}

// Runs without a GUI application. The moc include below is needed because the Q_OBJECT class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestPeriodReport)
#include "tst_periodreport.moc"
