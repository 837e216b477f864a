#include "RegionalDate.h"

#include <QTest>

#include <clocale>

class TestRegionalDate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { std::setlocale(LC_TIME, "de_DE.UTF-8"); }
    void dateKey_data();
    void dateKey();
    void fastKeyMatchesStrftime_data();
    void fastKeyMatchesStrftime();
    void sequenceMatchesStrftime_data();
    void sequenceMatchesStrftime();
    void sequenceLeavesCopiesAlone();
    void weekday_data();
    void weekday();
    void numbersOfTheSameSetting_data();
    void numbersOfTheSameSetting();
};

void TestRegionalDate::dateKey_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("key");
    QTest::newRow("de 8 March 2024") << QByteArray("de_DE.UTF-8") << QDate(2024, 3, 8)
                                     << QStringLiteral("08.03.2024");
    QTest::newRow("de 29 February") << QByteArray("de_DE.UTF-8") << QDate(2024, 2, 29)
                                    << QStringLiteral("29.02.2024");
    QTest::newRow("de 31 December") << QByteArray("de_DE.UTF-8") << QDate(2026, 12, 31)
                                    << QStringLiteral("31.12.2026");
    QTest::newRow("en 8 March 2024") << QByteArray("en_US.UTF-8") << QDate(2024, 3, 8)
                                     << QStringLiteral("03/08/2024");
    // As the date fields show a day: the year in four digits, the day
    // without a blank before it.
    QTest::newRow("en_GB, whose %x has two digits of the year")
        << QByteArray("en_GB.UTF-8") << QDate(2024, 3, 8) << QStringLiteral("08/03/2024");
    QTest::newRow("bg_BG, whose %x pads the day with a blank")
        << QByteArray("bg_BG.UTF-8") << QDate(2024, 3, 8) << QStringLiteral("8.03.2024");
    QTest::newRow("bg_BG, a day of two digits")
        << QByteArray("bg_BG.UTF-8") << QDate(2024, 12, 17) << QStringLiteral("17.12.2024");
    QTest::newRow("cs_CZ, without padding")
        << QByteArray("cs_CZ.UTF-8") << QDate(2024, 3, 8) << QStringLiteral("8.3.2024");
    // No regional setting of the account's own (or one the machine lacks,
    // which the C library takes as C): the programs' German.
    QTest::newRow("C") << QByteArray("C") << QDate(2024, 3, 8) << QStringLiteral("08.03.2024");
    QTest::newRow("POSIX") << QByteArray("POSIX") << QDate(2024, 3, 8) << QStringLiteral("08.03.2024");
}

void TestRegionalDate::dateKey() {
    QFETCH(QByteArray, locale);
    QFETCH(QDate, date);
    QFETCH(QString, key);
    // setlocale() returns null for a missing locale and leaves the old one in force. Without this
    // check a missing de_DE could go unnoticed, since the C locale gives the same German keys.
    QVERIFY2(std::setlocale(LC_TIME, locale.constData()), "locale missing: run scripts/setup.sh");
    QCOMPARE(RegionalDate(date), key);
    // A time of day makes no difference.
    QCOMPARE(RegionalDate(QDateTime(date, QTime(23, 59, 59)).date()), key);
}

void TestRegionalDate::fastKeyMatchesStrftime_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8");
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8");
    QTest::newRow("en_GB") << QByteArray("en_GB.UTF-8");
    QTest::newRow("bg_BG") << QByteArray("bg_BG.UTF-8");
    QTest::newRow("cs_CZ") << QByteArray("cs_CZ.UTF-8");
    QTest::newRow("C") << QByteArray("C");
}

void TestRegionalDate::fastKeyMatchesStrftime() {
    QFETCH(QByteArray, locale);
    QVERIFY2(std::setlocale(LC_TIME, locale.constData()), "locale missing: run scripts/setup.sh");
    // Every day of 71 years, 25933 in all, so each month length and leap day is met. The plain
    // comparison builds a message only for the day that differs.
    for (QDate day(1990, 1, 1); day <= QDate(2060, 12, 31); day = day.addDays(1)) {
        if (RegionalDate(day) != RegionalDateViaStrftime(day))
            QFAIL(qPrintable(
                QStringLiteral("%1: %2 != %3")
                    .arg(day.toString(Qt::ISODate), RegionalDate(day), RegionalDateViaStrftime(day))));
    }
    // A year of three digits, where a key that assumed four would differ from the reference.
    QCOMPARE(RegionalDate(QDate(999, 12, 31)), RegionalDateViaStrftime(QDate(999, 12, 31)));
}

void TestRegionalDate::sequenceMatchesStrftime_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    for (const char* locale :
         {"de_DE.UTF-8", "en_US.UTF-8", "en_GB.UTF-8", "bg_BG.UTF-8", "cs_CZ.UTF-8", "C"}) {
        QTest::addRow("%s 1990 to 2060", locale)
            << QByteArray(locale) << QDate(1990, 1, 1) << QDate(2060, 12, 31);
        // Years of other widths than four digits, on either side.
        QTest::addRow("%s into year 1000", locale)
            << QByteArray(locale) << QDate(999, 12, 20) << QDate(1000, 3, 1);
        QTest::addRow("%s last days", locale)
            << QByteArray(locale) << QDate(9999, 12, 1) << QDate(9999, 12, 31);
    }
}

void TestRegionalDate::sequenceMatchesStrftime() {
    QFETCH(QByteArray, locale);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QVERIFY2(std::setlocale(LC_TIME, locale.constData()), "locale missing: run scripts/setup.sh");
    RegionalDateSequence sequence(first);
    // The sequence and the plain date advance in step. The loop has no condition of its own: it
    // must compare the last day as well, and leaves before stepping beyond it.
    for (QDate day = first;; day = day.addDays(1)) {
        if (sequence.key() != RegionalDateViaStrftime(day))
            QFAIL(qPrintable(
                QStringLiteral("%1: %2 != %3")
                    .arg(day.toString(Qt::ISODate), sequence.key(), RegionalDateViaStrftime(day))));
        if (day == last)
            break;
        sequence.stepDay();
    }
}

// A key handed out earlier must keep its text while the sequence moves on. Two steps from 27
// February 2024 reach the 29th, as 2024 is a leap year.
void TestRegionalDate::sequenceLeavesCopiesAlone() {
    RegionalDateSequence sequence(QDate(2024, 2, 27));
    const QString kept = sequence.key();
    sequence.stepDay();
    sequence.stepDay();
    QCOMPARE(kept, QStringLiteral("27.02.2024"));
    QCOMPARE(sequence.key(), QStringLiteral("29.02.2024"));
}

void TestRegionalDate::weekday_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name");
    QTest::newRow("Freitag") << QByteArray("de_DE.UTF-8") << QDate(2024, 3, 8) << QStringLiteral("Freitag");
    QTest::newRow("Sonntag") << QByteArray("de_DE.UTF-8") << QDate(2024, 3, 10) << QStringLiteral("Sonntag");
    QTest::newRow("Friday") << QByteArray("en_US.UTF-8") << QDate(2024, 3, 8) << QStringLiteral("Friday");
    // Without a regional setting the weekday is German too, as the date keys are.
    QTest::newRow("C") << QByteArray("C") << QDate(2024, 3, 8) << QStringLiteral("Freitag");
}

void TestRegionalDate::weekday() {
    QFETCH(QByteArray, locale);
    QFETCH(QDate, date);
    QFETCH(QString, name);
    QVERIFY2(std::setlocale(LC_TIME, locale.constData()), "locale missing: run scripts/setup.sh");
    QCOMPARE(WeekdayName(date), name);
}

void TestRegionalDate::numbersOfTheSameSetting_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("average");
    QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << QStringLiteral("1.234")
                           << QStringLiteral("1.234,0");
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << QStringLiteral("1,234")
                           << QStringLiteral("1,234.0");
    QTest::newRow("C") << QByteArray("C") << QStringLiteral("1.234") << QStringLiteral("1.234,0");
    QTest::newRow("C.UTF-8") << QByteArray("C.UTF-8") << QStringLiteral("1.234") << QStringLiteral("1.234,0");
    QTest::newRow("POSIX") << QByteArray("POSIX") << QStringLiteral("1.234") << QStringLiteral("1.234,0");
}

void TestRegionalDate::numbersOfTheSameSetting() {
    // The regional setting that writes the dates writes the numbers: German
    // where the dates are, whatever Qt's system locale says.
    QFETCH(QByteArray, locale);
    QFETCH(QString, total);
    QFETCH(QString, average);
    QVERIFY2(std::setlocale(LC_TIME, locale.constData()), "locale missing: run scripts/setup.sh");
    QCOMPARE(RegionalLocale().toString(1234), total);
    QCOMPARE(RegionalLocale().toString(1234.0, 'f', 1), average);
}

QTEST_GUILESS_MAIN(TestRegionalDate)
#include "tst_regional_date.moc"
