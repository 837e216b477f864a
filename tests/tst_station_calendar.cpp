// The station's calendar: the formats its files may hold, written as the
// regional settings wrote them, read back exactly, the station's own format
// taken from its store whoever runs the program, and keys that two formats
// read as different days resolved or named.
#include "IniDocument.h"
#include "StationCalendar.h"
#include "StationDays.h"

#include <QTest>

#include <clocale>
#include <ctime>

namespace {
// Looks a format up by its exact locale name and returns a reference into the table, so
// DayFormats::all() must hand out storage that outlives this call. An unknown name ends the whole
// run through qFatal, since no later comparison would mean anything.
const DayFormat& formatOf(const char* locale) {
    for (const DayFormat& format : DayFormats::all()) {
        if (qstrcmp(format.locale, locale) == 0)
            return format;
    }
    qFatal("no format of %s", locale);
}

// Writes the moment through the C library under whatever LC_TIME is set at the time of the call,
// so callers set the locale first.
QByteArray strftimeOf(const char* format, const QDateTime& moment) {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0: 8 March 2024 becomes year 124, month 2,
    // day 8.
    tm.tm_year = moment.date().year() - 1900;
    tm.tm_mon = moment.date().month() - 1;
    tm.tm_mday = moment.date().day();
    // Qt numbers the week Monday 1 to Sunday 7, std::tm Sunday 0 to Saturday 6; the remainder
    // turns 7 into 0 and leaves the rest alone.
    tm.tm_wday = moment.date().dayOfWeek() % 7;
    tm.tm_hour = moment.time().hour();
    tm.tm_min = moment.time().minute();
    tm.tm_sec = moment.time().second();
    char buffer[128];
    // The length strftime returns leaves out the terminating null. It is 0 when the text does not
    // fit the buffer, which gives an empty array here.
    return QByteArray(buffer, qsizetype(std::strftime(buffer, sizeof buffer, format, &tm)));
}

StationCalendar calendarOf(const QList<QByteArray>& names) {
    // The views borrow the bytes of names, and the list itself is gone on return. Both callers
    // keep names in a local variable that lives as long as the calendar they use.
    QList<QByteArrayView> views;
    for (const QByteArray& name : names)
        views.append(name);
    return StationCalendar(views);
}
} // namespace

// Each test takes its rows from the slot of the same name ending in _data. QFETCH finds a column
// by name and type, so both must match what addColumn declared.
class TestStationCalendar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each row, failed ones included. The locale belongs to the whole
    // process, so without the reset one test's LC_TIME would carry over into the next.
    void cleanup() { std::setlocale(LC_TIME, "C"); }
    void stamp_data();
    void stamp();
    void formatsWriteAsTheRegionalSettings_data();
    void formatsWriteAsTheRegionalSettings();
    void readsOnlyWhatTheFormatWrites_data();
    void readsOnlyWhatTheFormatWrites();
    void stationFormatFromTheStore_data();
    void stationFormatFromTheStore();
    void keyOfTwoDays_data();
    void keyOfTwoDays();
    void keysOfADay_data();
    void keysOfADay();
    void daysOverAllFormats_data();
    void daysOverAllFormats();
};

void TestStationCalendar::stamp_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QByteArray>("stamp");
    const QByteArray de("de_DE");
    QTest::newRow("afternoon") << de << QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9))
                               << QByteArray("08.03.2024 14:05:09");
    // Midnight is judged to the second: 400 milliseconds past it still leave the date alone, while
    // the next row, one second on, writes the time.
    QTest::newRow("first second of the day")
        << de << QDateTime(QDate(2024, 3, 9), QTime(0, 0, 0, 400)) << QByteArray("09.03.2024");
    QTest::newRow("one second past midnight")
        << de << QDateTime(QDate(2024, 3, 9), QTime(0, 0, 1)) << QByteArray("09.03.2024 00:00:01");
    // Fractions are cut off, not rounded: 23:59:59.999 must not run over into the next day.
    QTest::newRow("last second") << de << QDateTime(QDate(2024, 3, 9), QTime(23, 59, 59, 999))
                                 << QByteArray("09.03.2024 23:59:59");
    QTest::newRow("en_US afternoon") << QByteArray("en_US") << QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9))
                                     << QByteArray("03/08/2024 02:05:09 PM");
    // On the 12-hour clock, hour 0 is written as 12 AM and hour 12 as 12 PM, where a plain
    // remainder by 12 would give 00.
    QTest::newRow("en_US half past midnight")
        << QByteArray("en_US") << QDateTime(QDate(2024, 3, 8), QTime(0, 30, 0))
        << QByteArray("03/08/2024 12:30:00 AM");
    QTest::newRow("en_US noon") << QByteArray("en_US") << QDateTime(QDate(2024, 3, 8), QTime(12, 5, 0))
                                << QByteArray("03/08/2024 12:05:00 PM");
    QTest::newRow("C") << QByteArray("C") << QDateTime(QDate(2026, 12, 17), QTime(9, 5, 0))
                       << QByteArray("12/17/26 09:05:00");
    QTest::newRow("bg_BG, blank-padded day and hour")
        << QByteArray("bg_BG") << QDateTime(QDate(2024, 3, 8), QTime(9, 5, 0))
        << QByteArray(" 8.03.2024  9:05:00");
    QTest::newRow("cs_CZ, no padding") << QByteArray("cs_CZ") << QDateTime(QDate(2024, 3, 8), QTime(9, 5, 0))
                                       << QByteArray("8.3.2024 09:05:00");
}

void TestStationCalendar::stamp() {
    QFETCH(QByteArray, locale);
    QFETCH(QDateTime, moment);
    QFETCH(QByteArray, stamp);
    const DayFormat& format = formatOf(locale.constData());
    const QTime time = moment.time();
    // The time is rebuilt without its milliseconds before it is compared with midnight. Compared
    // as it stands, 00:00:00.400 would differ from 00:00 and bring 00:00:00 into the text.
    QCOMPARE(DayFormats::date(format, moment.date()) +
                 (QTime(time.hour(), time.minute(), time.second()) == QTime(0, 0)
                      ? QByteArray()
                      : ' ' + DayFormats::time(format, time)),
             stamp);
    // A calendar made without a store writes German, so only the de_DE rows can be compared with
    // its own stamp.
    if (locale == "de_DE")
        QCOMPARE(StationCalendar().stamp(moment), stamp);
}

void TestStationCalendar::formatsWriteAsTheRegionalSettings_data() {
    // The first column is the name setlocale takes, with its encoding; the second is the name in
    // the table of formats, without it.
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << QByteArray("de_DE");
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << QByteArray("en_US");
    QTest::newRow("C") << QByteArray("C") << QByteArray("C");
    QTest::newRow("bg_BG") << QByteArray("bg_BG.UTF-8") << QByteArray("bg_BG");
    QTest::newRow("cs_CZ") << QByteArray("cs_CZ.UTF-8") << QByteArray("cs_CZ");
}

void TestStationCalendar::formatsWriteAsTheRegionalSettings() {
    // What the programs wrote under an account's regional setting is what
    // the station's format writes: keys and log lines go on byte for byte.
    QFETCH(QByteArray, locale);
    QFETCH(QByteArray, format);
    // setlocale returns null and changes nothing when the system lacks the locale. Going on would
    // then compare against the previous setting's output.
    QVERIFY2(std::setlocale(LC_TIME, locale.constData()), "locale missing: run scripts/setup.sh");
    const DayFormat& dayFormat = formatOf(format.constData());
    // Steps of 17 days move through weekdays, days of the month and months, one-digit and
    // two-digit ones alike. The span crosses from 1999 into 2000, so two-digit years must be read
    // back into the right century.
    for (QDate day(1999, 12, 20); day <= QDate(2031, 1, 10); day = day.addDays(17)) {
        // The time is derived from the date so that it varies too: 20 December 1999 gives
        // 20:48:07, the next step, 6 January 2000, gives 06:04:07. The remainder keeps days 24 to
        // 31 within valid hours.
        const QDateTime moment(day, QTime(day.day() % 24, day.month() * 4, 7));
        QCOMPARE(DayFormats::date(dayFormat, day), strftimeOf("%x", moment));
        QCOMPARE(DayFormats::time(dayFormat, moment.time()), strftimeOf("%X", moment));
        QCOMPARE(DayFormats::read(dayFormat, strftimeOf("%x", moment)), day);
    }
}

void TestStationCalendar::readsOnlyWhatTheFormatWrites_data() {
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QDate>("day");
    QTest::newRow("de") << QByteArray("de_DE") << QByteArray("08.03.2024") << QDate(2024, 3, 8);
    // Blanks around a key are ignored, but padding inside it must be the format's own: the next
    // row is refused for its missing zeros. An empty QDate stands for a refused key.
    QTest::newRow("de, blanks around")
        << QByteArray("de_DE") << QByteArray(" 08.03.2024 ") << QDate(2024, 3, 8);
    QTest::newRow("de, unpadded") << QByteArray("de_DE") << QByteArray("8.3.2024") << QDate();
    QTest::newRow("de, no such day") << QByteArray("de_DE") << QByteArray("31.02.2024") << QDate();
    QTest::newRow("de, more after it") << QByteArray("de_DE") << QByteArray("08.03.2024 1") << QDate();
    QTest::newRow("bg, blank-padded") << QByteArray("bg_BG") << QByteArray(" 8.03.2024") << QDate(2024, 3, 8);
    // A section name may have lost its leading blank, so the blank-padded format must also accept
    // the day without it.
    QTest::newRow("bg, trimmed as a section name")
        << QByteArray("bg_BG") << QByteArray("8.03.2024") << QDate(2024, 3, 8);
    QTest::newRow("cs") << QByteArray("cs_CZ") << QByteArray("8.3.2024") << QDate(2024, 3, 8);
    QTest::newRow("cs, padded") << QByteArray("cs_CZ") << QByteArray("08.03.2024") << QDate();
    QTest::newRow("C, two-digit year") << QByteArray("C") << QByteArray("12/17/26") << QDate(2026, 12, 17);
    QTest::newRow("C, last century") << QByteArray("C") << QByteArray("12/17/99") << QDate(1999, 12, 17);
    QTest::newRow("en_GB") << QByteArray("en_GB") << QByteArray("17/12/26") << QDate(2026, 12, 17);
    // The same text is 17 December under C, but day 12 of month 17 here; it is refused, not read
    // with day and month swapped.
    QTest::newRow("en_GB, month 17") << QByteArray("en_GB") << QByteArray("12/17/26") << QDate();
    QTest::newRow("no date") << QByteArray("de_DE") << QByteArray("Ticket") << QDate();
}

void TestStationCalendar::readsOnlyWhatTheFormatWrites() {
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, key);
    QFETCH(QDate, day);
    QCOMPARE(DayFormats::read(formatOf(format.constData()), key), day);
}

void TestStationCalendar::stationFormatFromTheStore_data() {
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("no store") << QByteArray() << QByteArray("de_DE");
    // With no section named as a day there is nothing to count, and the format falls back to
    // German.
    QTest::newRow("no days") << QByteArray("[Optionen]\r\nDrucker=-1\r\n") << QByteArray("de_DE");
    QTest::newRow("German days")
        << QByteArray(
               "[Ticket]\r\nTag=17.12.2026\r\nNr=2\r\n[16.12.2026]\r\nNr=9\r\n[17.12.2026]\r\nNr=2\r\n")
        << QByteArray("de_DE");
    // One evening under three accounts: the station's years stay German,
    // though [Ticket] names the last account's key.
    QTest::newRow("German station, one evening of other accounts")
        << QByteArray("[Ticket]\r\nTag=12/17/26\r\nNr=1\r\n[15.12.2026]\r\nNr=9\r\n[16.12.2026]\r\nNr=9\r\n"
                      "[17.12.2026]\r\nNr=2\r\n[12/17/2026]\r\nNr=2\r\n[12/17/26]\r\nNr=1\r\n")
        << QByteArray("de_DE");
    QTest::newRow("a station that always ran under en_US")
        << QByteArray(
               "[Ticket]\r\nTag=12/17/2026\r\nNr=2\r\n[12/16/2026]\r\nNr=5\r\n[12/17/2026]\r\nNr=2\r\n")
        << QByteArray("en_US");
    // German reads just the second key, because the first lacks its zero; bg_BG reads both and
    // wins by two to one.
    QTest::newRow("bg_BG: blank-padded days")
        << QByteArray("[ 7.03.2024]\r\nNr=1\r\n[17.03.2024]\r\nNr=1\r\n") << QByteArray("bg_BG");
    // One key each: a tie goes to German.
    QTest::newRow("as strong as German: German")
        << QByteArray("[17.12.2026]\r\nNr=1\r\n[12/17/2026]\r\nNr=1\r\n") << QByteArray("de_DE");
}

void TestStationCalendar::stationFormatFromTheStore() {
    QFETCH(QByteArray, store);
    QFETCH(QByteArray, format);
    // The braces matter: with parentheses this line would declare a function taking a parameter
    // named store. The IniDocument is a temporary gone after this statement, so the calendar
    // cannot lean on it later.
    const StationCalendar calendar{IniDocument(store)};
    QCOMPARE(calendar.format().locale, format.constData());
    // Whatever the account's regional setting.
    for (const char* locale : {"C", "en_US.UTF-8", "de_DE.UTF-8", "bg_BG.UTF-8"}) {
        std::setlocale(LC_TIME, locale);
        // A new calendar is built under each setting, so that choosing the format is tested along
        // with writing the key.
        QCOMPARE(StationCalendar{IniDocument(store)}.key(QDate(2026, 12, 17)),
                 calendar.key(QDate(2026, 12, 17)));
    }
}

void TestStationCalendar::keyOfTwoDays_data() {
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QList<QDate>>("alternatives");
    QTest::newRow("the station's own format reads it")
        << QList<QByteArray>{"12/16/2026", "12/17/2026", "01/02/2027"} << QByteArray("01/02/2027")
        << QDate(2027, 1, 2) << QList<QDate>{};
    // Read as the stronger format, and the other day said all the same:
    // nothing but its own votes tells whose key it is.
    QTest::newRow("else the format the store names more days in, the other said")
        << QList<QByteArray>{"15.12.2026", "16.12.2026", "17.12.2026", "12/17/26",
                             "12/18/26",   "17/12/26",   "01/02/26"}
        << QByteArray("01/02/26") << QDate(2026, 1, 2) << QList<QDate>{QDate(2026, 2, 1)};
    QTest::newRow("a key of the earlier behaviour beside German keys and a stronger C key")
        << QList<QByteArray>{"01.03.2026", "08.03.2026", "12/17/25", "03/04/26"} << QByteArray("03/04/26")
        << QDate(2026, 3, 4) << QList<QDate>{QDate(2026, 4, 3)};
    QTest::newRow("the station's own format, and a format the store also holds keys of")
        << QList<QByteArray>{"02/27/2024", "02/28/2024", "02/29/2024", "17/02/2024", "03/04/2024"}
        << QByteArray("03/04/2024") << QDate(2024, 3, 4) << QList<QDate>{QDate(2024, 4, 3)};
    QTest::newRow("two formats as strong: the first, and the other said")
        << QList<QByteArray>{"16.12.2026", "17.12.2026", "12/17/26", "17/12/26", "01/02/26"}
        << QByteArray("01/02/26") << QDate(2026, 1, 2) << QList<QDate>{QDate(2026, 2, 1)};
    QTest::newRow("one key of another account, American or French")
        << QList<QByteArray>{"07.03.2024", "08.03.2024", "03/08/2024"} << QByteArray("03/08/2024")
        << QDate(2024, 3, 8) << QList<QDate>{QDate(2024, 8, 3)};
    QTest::newRow("formats that agree") << QList<QByteArray>{"17.12.2026"} << QByteArray("17.12.2026")
                                        << QDate(2026, 12, 17) << QList<QDate>{};
    QTest::newRow("no day") << QList<QByteArray>{"17.12.2026"} << QByteArray("2026/17/12") << QDate()
                            << QList<QDate>{};
}

void TestStationCalendar::keyOfTwoDays() {
    QFETCH(QList<QByteArray>, names);
    QFETCH(QByteArray, key);
    QFETCH(QDate, day);
    QFETCH(QList<QDate>, alternatives);
    const StationCalendar calendar = calendarOf(names);
    const StationCalendar::Reading reading = calendar.read(key);
    QCOMPARE(reading.day, day);
    QCOMPARE(reading.alternatives, alternatives);
    // Kalvo counts an ambiguous key for each of its days.
    for (const QDate& alternative : alternatives)
        QVERIFY(calendar.mayName(key, alternative));
}

void TestStationCalendar::keysOfADay_data() {
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<QList<QByteArray>>("keys");
    // The station's own key is expected though the store does not hold it yet; other formats add a
    // key only where the store has one.
    QTest::newRow("a German station")
        << QList<QByteArray>{"16.12.2026", "07.12.2026"} << QList<QByteArray>{"17.12.2026"};
    QTest::newRow("three accounts, one evening")
        << QList<QByteArray>{"16.12.2026", "17.12.2026", "12/17/2026", "12/17/26"}
        << QList<QByteArray>{"17.12.2026", "12/17/2026", "12/17/26"};
}

void TestStationCalendar::keysOfADay() {
    QFETCH(QList<QByteArray>, names);
    QFETCH(QList<QByteArray>, keys);
    QCOMPARE(calendarOf(names).keysOf(QDate(2026, 12, 17)), keys);
}

void TestStationCalendar::daysOverAllFormats_data() {
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<qint64>("tickets"); // on 17 December 2026
    QTest::addColumn<QStringList>("unread");
    QTest::newRow("one key") << QByteArray("[Ticket]\r\nTag=17.12.2026\r\nNr=5\r\n[17.12.2026]\r\nNr=5\r\n")
                             << qint64(5) << QStringList{};
    // The keys of the 17th add up, 2 + 2 + 1 = 5. The 4 of the 16th stays out, and [Ticket] is
    // neither counted nor reported.
    QTest::newRow("three accounts each from 1")
        << QByteArray("[Ticket]\r\nTag=12/17/26\r\nNr=1\r\n[16.12.2026]\r\nNr=4\r\n[17.12.2026]\r\nNr=2\r\n"
                      "[12/17/2026]\r\nNr=2\r\n[12/17/26]\r\nNr=1\r\n")
        << qint64(5) << QStringList{};
    // Ausgelassen is taken off the key's last number: 6 - 3 + 5 = 8.
    QTest::newRow("a key that went on after another's numbers")
        << QByteArray("[17.12.2026]\r\nNr=6\r\nAusgelassen=3\r\n[12/17/2026]\r\nNr=5\r\n") << qint64(8)
        << QStringList{};
    // 12/17/2026 can only be month-first, which makes 01/12/2027 the 12th of January. Its 4 stays
    // out: 6 + 2 = 8.
    QTest::newRow("a key of two days, read as the store's other American key")
        << QByteArray("[17.12.2026]\r\nNr=6\r\n[12/17/2026]\r\nNr=2\r\n[01/12/2027]\r\nNr=4\r\n") << qint64(8)
        << QStringList{};
    // Nothing else in the store favours either order, so the key counts on 1 December, the first
    // format's day, and is also listed as unread because 12 January fits too.
    QTest::newRow("a key of two days, counted on the first format's, and said")
        << QByteArray("[17.12.2026]\r\nNr=6\r\n[12/01/2026]\r\nNr=4\r\n") << qint64(6)
        << QStringList{QStringLiteral("12/01/2026")};
    // [Dezember] has a number but no day, so it is reported; [Stationen] holds no Nr and must not
    // be.
    QTest::newRow("a key that names no day")
        << QByteArray("[17.12.2026]\r\nNr=6\r\n[Dezember]\r\nNr=4\r\n[Stationen]\r\nOst=/mnt/ost\r\n")
        << qint64(6) << QStringList{QStringLiteral("Dezember")};
}

void TestStationCalendar::daysOverAllFormats() {
    QFETCH(QByteArray, store);
    QFETCH(qint64, tickets);
    QFETCH(QStringList, unread);
    const StationDays days{IniDocument(store)};
    QCOMPARE(days.count(QDate(2026, 12, 17)), tickets);
    QStringList names;
    // The names are compared as a list, so their order counts as well as their presence.
    for (const StationDays::Unread& section : days.unread())
        names.append(QString::fromUtf8(section.name));
    QCOMPARE(names, unread);
}

// Needs no display, as no GUI application is created. The moc include has to follow the class,
// because Q_OBJECT is used in a source file and not in a header.
QTEST_GUILESS_MAIN(TestStationCalendar)
#include "tst_station_calendar.moc"
