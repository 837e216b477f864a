/*
 * Checks date keys, log time stamps and weekday names against literal texts, then compares DateKey
 * and DateKeySequence day by day with DateKeyViaStrftime as the reference. The data rows carry a
 * locale name, which the test functions set for LC_TIME before they call the code under test, so
 * the results hang on process-wide state. In a full run sequenceLeavesCopiesAlone() sets no locale
 * and counts on the German one that cleanup() put back after the test before it.
 */
#include "DateKey.h"

#include <QTest>

#include <clocale>

class TestDateKey : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each test function, and after each row of a data-driven one, so a
    // row that ended in en_US or C does not pass its locale on.
    void cleanup() { std::setlocale(LC_TIME, "de_DE.UTF-8"); }
    void dateKey_data();
    void dateKey();
    void logTimeStamp_data();
    void logTimeStamp();
    void fastKeyMatchesStrftime_data();
    void fastKeyMatchesStrftime();
    void sequenceMatchesStrftime_data();
    void sequenceMatchesStrftime();
    void sequenceLeavesCopiesAlone();
    void weekday_data();
    void weekday();
};

void TestDateKey::dateKey_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("key");
    QTest::newRow("de 8 March 2024") << QByteArray("de_DE.UTF-8") << QDate(2024, 3, 8)
                                     << QStringLiteral("08.03.2024");
    QTest::newRow("de 29 February") << QByteArray("de_DE.UTF-8") << QDate(2024, 2, 29)
                                    << QStringLiteral("29.02.2024");
    QTest::newRow("de 31 December") << QByteArray("de_DE.UTF-8") << QDate(2026, 12, 31)
                                    << QStringLiteral("31.12.2026");
    // The same day as the first row, with month and day swapped: 08.03. becomes 03/08, so a key
    // that ignored the locale would fail here.
    QTest::newRow("en 8 March 2024") << QByteArray("en_US.UTF-8") << QDate(2024, 3, 8)
                                     << QStringLiteral("03/08/2024");
}

void TestDateKey::dateKey() {
    QFETCH(QByteArray, locale);
    QFETCH(QDate, date);
    QFETCH(QString, key);
    // setlocale returns null for a locale that is not installed and leaves the old one in force;
    // without this check the row would compare texts of the wrong language.
    QVERIFY2(std::setlocale(LC_TIME, locale.constData()), "locale missing: run scripts/setup.sh");
    QCOMPARE(DateKey(date), key);
    // A time of day makes no difference.
    QCOMPARE(DateKey(QDateTime(date, QTime(23, 59, 59)).date()), key);
}

void TestDateKey::logTimeStamp_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("stamp");
    const QByteArray de("de_DE.UTF-8");
    QTest::newRow("afternoon") << de << QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9))
                               << QStringLiteral("08.03.2024 14:05:09");
    // The time is left out during the whole first second of a day: 00:00:00.400 and 00:00:00.500
    // both give the bare date, so milliseconds are not rounded up, and 00:00:01 brings the time
    // back.
    QTest::newRow("first second of the day")
        << de << QDateTime(QDate(2024, 3, 9), QTime(0, 0, 0, 400)) << QStringLiteral("09.03.2024");
    QTest::newRow("half a second past midnight")
        << de << QDateTime(QDate(2024, 3, 9), QTime(0, 0, 0, 500)) << QStringLiteral("09.03.2024");
    QTest::newRow("one second past midnight")
        << de << QDateTime(QDate(2024, 3, 9), QTime(0, 0, 1)) << QStringLiteral("09.03.2024 00:00:01");
    // Milliseconds are cut. Rounding 23:59:59.999 up would give the next day, 10.03.2024.
    QTest::newRow("last second") << de << QDateTime(QDate(2024, 3, 9), QTime(23, 59, 59, 999))
                                 << QStringLiteral("09.03.2024 23:59:59");
    // The US form uses a twelve-hour clock: 14:05:09 becomes 02:05:09 PM.
    QTest::newRow("en") << QByteArray("en_US.UTF-8") << QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9))
                        << QStringLiteral("03/08/2024 02:05:09 PM");
}

void TestDateKey::logTimeStamp() {
    QFETCH(QByteArray, locale);
    QFETCH(QDateTime, moment);
    QFETCH(QString, stamp);
    QVERIFY2(std::setlocale(LC_TIME, locale.constData()), "locale missing: run scripts/setup.sh");
    QCOMPARE(LogTimeStamp(moment), stamp);
}

void TestDateKey::fastKeyMatchesStrftime_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8");
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8");
    QTest::newRow("C") << QByteArray("C");
}

void TestDateKey::fastKeyMatchesStrftime() {
    QFETCH(QByteArray, locale);
    QVERIFY2(std::setlocale(LC_TIME, locale.constData()), "locale missing: run scripts/setup.sh");
    // Walks 71 years, 25,933 days in each locale, so leap days and the turn of the century are
    // covered. QFAIL leaves the function at the first mismatch and names the day.
    for (QDate day(1990, 1, 1); day <= QDate(2060, 12, 31); day = day.addDays(1)) {
        if (DateKey(day) != DateKeyViaStrftime(day))
            QFAIL(qPrintable(QStringLiteral("%1: %2 != %3")
                                 .arg(day.toString(Qt::ISODate), DateKey(day), DateKeyViaStrftime(day))));
    }
    // A year of three digits, where padding may differ. No literal is given, so the two ways only
    // have to agree.
    QCOMPARE(DateKey(QDate(999, 12, 31)), DateKeyViaStrftime(QDate(999, 12, 31)));
}

// The ranges make stepDay() cross month ends, year ends and leap days. The year 1000 is no leap
// year, so its 28 February must be followed by 1 March.
void TestDateKey::sequenceMatchesStrftime_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    for (const char* locale : {"de_DE.UTF-8", "en_US.UTF-8", "C"}) {
        QTest::addRow("%s 1990 to 2060", locale)
            << QByteArray(locale) << QDate(1990, 1, 1) << QDate(2060, 12, 31);
        // Years of other widths than four digits, on either side.
        QTest::addRow("%s into year 1000", locale)
            << QByteArray(locale) << QDate(999, 12, 20) << QDate(1000, 3, 1);
        QTest::addRow("%s last days", locale)
            << QByteArray(locale) << QDate(9999, 12, 1) << QDate(9999, 12, 31);
    }
}

void TestDateKey::sequenceMatchesStrftime() {
    QFETCH(QByteArray, locale);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QVERIFY2(std::setlocale(LC_TIME, locale.constData()), "locale missing: run scripts/setup.sh");
    // Built once per row and then only stepped, so an error in one step would carry on into the
    // following keys.
    DateKeySequence sequence(first);
    for (QDate day = first;; day = day.addDays(1)) {
        if (sequence.key() != DateKeyViaStrftime(day))
            QFAIL(qPrintable(QStringLiteral("%1: %2 != %3")
                                 .arg(day.toString(Qt::ISODate), sequence.key(), DateKeyViaStrftime(day))));
        // Leaves before stepping, so the last day is still compared, but the sequence is never
        // moved past it; for the last rows that would be the year 10000.
        if (day == last)
            break;
        sequence.stepDay();
    }
}

void TestDateKey::sequenceLeavesCopiesAlone() {
    DateKeySequence sequence(QDate(2024, 2, 27));
    // QString copies share their characters until one is changed. The two steps lead over 28 to 29
    // February, and kept must still read 27.02.2024 afterwards.
    const QString kept = sequence.key();
    sequence.stepDay();
    sequence.stepDay();
    QCOMPARE(kept, QStringLiteral("27.02.2024"));
    QCOMPARE(sequence.key(), QStringLiteral("29.02.2024"));
}

void TestDateKey::weekday_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name");
    QTest::newRow("Freitag") << QByteArray("de_DE.UTF-8") << QDate(2024, 3, 8) << QStringLiteral("Freitag");
    // Sunday is where the day counts differ: QDate numbers it 7, struct tm numbers it 0.
    QTest::newRow("Sonntag") << QByteArray("de_DE.UTF-8") << QDate(2024, 3, 10) << QStringLiteral("Sonntag");
    QTest::newRow("Friday") << QByteArray("en_US.UTF-8") << QDate(2024, 3, 8) << QStringLiteral("Friday");
}

void TestDateKey::weekday() {
    QFETCH(QByteArray, locale);
    QFETCH(QDate, date);
    QFETCH(QString, name);
    QVERIFY2(std::setlocale(LC_TIME, locale.constData()), "locale missing: run scripts/setup.sh");
    QCOMPARE(WeekdayName(date), name);
}

QTEST_GUILESS_MAIN(TestDateKey)
#include "tst_datekey.moc"
