#include "ListingText.h"
#include "PeriodReport.h"
#include "TicketStore.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>

namespace {
// A store that answers from a table and notes every day asked for; it has no
// other operation, so Build can call nothing else.
struct RecordingStore {
    QMap<QString, qint32> counts;
    mutable QStringList asked;
    qint32 ReadDayCount(const QString& dateKey) const {
        asked.append(dateKey);
        return counts.value(dateKey, 0);
    }
};

} // namespace

class TestPeriodReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(std::setlocale(LC_TIME, "de_DE.UTF-8")); }
    void build_data();
    void build();
    void exampleLine();
    void readsEachDayOnceInOrder();
    void dayUnderAnotherDateFormat();
    void realStore();
};

void TestPeriodReport::build_data() {
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("dayLines");
    QTest::addColumn<int>("daysRead");

    QTest::newRow("no tickets, one day") << QDate(2024, 3, 2) << QDate(2024, 3, 2) << QStringList() << 1;
    QTest::newRow("first day after last day") << QDate(2024, 3, 9) << QDate(2024, 3, 8) << QStringList() << 0;
    QTest::newRow("one day with tickets")
        << QDate(2024, 3, 1) << QDate(2024, 3, 1) << QStringList{QStringLiteral("  01.03.2024: 12")} << 1;
    QTest::newRow("zero, negative and missing days skipped")
        << QDate(2024, 3, 1) << QDate(2024, 3, 8)
        << QStringList{QStringLiteral("  01.03.2024: 12"), QStringLiteral("  08.03.2024: 57")} << 8;
    QTest::newRow("29 February") << QDate(2024, 2, 28) << QDate(2024, 3, 1)
                                 << QStringList{QStringLiteral("  28.02.2024: 3"),
                                                QStringLiteral("  29.02.2024: 4"),
                                                QStringLiteral("  01.03.2024: 12")}
                                 << 3;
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
    const QStringList lines = TPeriodReport::Build(store, first, last);
    QCOMPARE(lines, expectedListing(dayLines));
    QCOMPARE(lines.size(), 23 + dayLines.size());
    QCOMPARE(store.asked.size(), daysRead);
}

void TestPeriodReport::exampleLine() {
    RecordingStore store;
    store.counts.insert(QStringLiteral("08.03.2024"), 57);
    const QStringList lines = TPeriodReport::Build(store, QDate(2024, 3, 8), QDate(2024, 3, 8));
    QCOMPARE(lines.at(5).toUtf8(), QByteArray("  08.03.2024: 57"));
    QCOMPARE(TPeriodReport::DayLine(QStringLiteral("08.03.2024"), 2147483647),
             QStringLiteral("  08.03.2024: 2147483647"));
    QCOMPARE(TPeriodReport::DayLine(QStringLiteral("08.03.2024"), -5), QStringLiteral("  08.03.2024: -5"));
}

void TestPeriodReport::readsEachDayOnceInOrder() {
    RecordingStore store;
    TPeriodReport::Build(store, QDate(2024, 2, 27), QDate(2024, 3, 2));
    QCOMPARE(store.asked, (QStringList{QStringLiteral("27.02.2024"), QStringLiteral("28.02.2024"),
                                       QStringLiteral("29.02.2024"), QStringLiteral("01.03.2024"),
                                       QStringLiteral("02.03.2024")}));
}

void TestPeriodReport::dayUnderAnotherDateFormat() {
    RecordingStore store;
    store.counts.insert(QStringLiteral("03/08/2024"), 57);
    QCOMPARE(TPeriodReport::Build(store, QDate(2024, 3, 8), QDate(2024, 3, 8)), expectedListing({}));
}

void TestPeriodReport::realStore() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ticket.ini"));
    const TTicketStore missing(path);
    QCOMPARE(TPeriodReport::Build(missing, QDate(2024, 3, 1), QDate(2024, 3, 31)), expectedListing({}));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Ticket]\r\nTag=08.03.2024\r\nNr=57\r\n[07.03.2024]\r\nNr=x\r\n[08.03.2024]\r\nNr=57\r\n"
               "[06.03.2024]\r\nNr=0x10\r\n[05.03.2024]\r\n");
    file.close();
    const TTicketStore store(path);
    QCOMPARE(TPeriodReport::Build(store, QDate(2024, 3, 1), QDate(2024, 3, 31)),
             expectedListing({QStringLiteral("  06.03.2024: 16"), QStringLiteral("  08.03.2024: 57")}));
}

QTEST_GUILESS_MAIN(TestPeriodReport)
#include "tst_periodreport.moc"
