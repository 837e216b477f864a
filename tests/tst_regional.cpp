// Kalvo and the date pickers under regional settings whose short dates are
// written in other ways: a blank-padded day (bg_BG), day and month without
// padding (cs_CZ), other digits (fa_IR).
#include "DatePicker.h"
#include "Main.h"
#include "PrintWait.h"
#include "RecordingPrinter.h"
#include "RegionalDate.h"
#include "StationFixture.h"
#include "TicketStore.h"
#include "UiFonts.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <clocale>
#include <memory>

class TestRegional : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        InstallFontSubstitutes();
        // A busy machine may keep a load on the local disk waiting longer than
        // the second after which a station says that its folder cannot be reached.
        KalvoCore::setSilenceLimitForTesting(600000);
    }
    void cleanup() { std::setlocale(LC_TIME, "de_DE.UTF-8"); }
    void dayContinuesUnderPaddedDay_data();
    void dayContinuesUnderPaddedDay();
    void pickersSetDayMonthYear_data();
    void pickersSetDayMonthYear();
};

void TestRegional::dayContinuesUnderPaddedDay_data() {
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("1 March") << QDate(2024, 3, 1) << QByteArray(" 1.03.2024");
    QTest::newRow("9 March") << QDate(2024, 3, 9) << QByteArray(" 9.03.2024");
    QTest::newRow("10 March") << QDate(2024, 3, 10) << QByteArray("10.03.2024");
}

void TestRegional::dayContinuesUnderPaddedDay() {
    QFETCH(QDate, day);
    QFETCH(QByteArray, key);
    StationFixture f;
    // A station whose days were written under bg_BG (an earlier day with a
    // blank before its single digit), run now by an account without that
    // setting: the station keeps its format.
    StationFixture::write(f.iniPath, "[ 5.02.2024]\r\nNr=4\r\n");
    QVERIFY(std::setlocale(LC_TIME, "C"));
    f.now = QDateTime(day, QTime(10, 0, 0));
    RecordingPrinter printer;
    auto window = std::make_unique<TFmain>();
    window->setAusdruck(&printer);
    QVERIFY(pressAndWaitForIssue(*window));
    QVERIFY(pressAndWaitForIssue(*window));
    QCOMPARE(window->lnr->text(), QStringLiteral("2"));

    // A restart on the same day goes on with the day's numbers.
    window = std::make_unique<TFmain>();
    window->setAusdruck(&printer);
    QVERIFY(waitForLoad(*window));
    QCOMPARE(window->lnr->text(), QStringLiteral("2"));
    QVERIFY(pressAndWaitForIssue(*window));
    QCOMPARE(window->lnr->text(), QStringLiteral("3"));
    QVERIFY(f.errors().isEmpty());

    // The keys are written as the station's format writes them.
    const QByteArray content = StationFixture::read(f.iniPath);
    QVERIFY2(content.contains("Tag=" + key + "\r\n"), content.constData());
    QVERIFY2(content.contains("[" + key + "]\r\nNr=3\r\n"), content.constData());
    QCOMPARE(TTicketStore(f.iniPath).ReadDayCount(QString::fromLatin1(key)), 3);
    QCOMPARE(TTicketStore(f.iniPath).ReadDayCount(day), 3);
    QVERIFY(StationFixture::read(f.logPath).startsWith(key + " 10:00:00 1\r\n"));
}

void TestRegional::pickersSetDayMonthYear_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("format");
    QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << "dd.MM.yyyy";
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << "MM/dd/yyyy";
    QTest::newRow("bg_BG (blank-padded day)") << QByteArray("bg_BG.UTF-8") << "d.MM.yyyy";
    QTest::newRow("cs_CZ (no padding)") << QByteArray("cs_CZ.UTF-8") << "d.M.yyyy";
    QTest::newRow("fa_IR (other digits)") << QByteArray("fa_IR") << "yyyy/MM/dd";
}

void TestRegional::pickersSetDayMonthYear() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, format);
    if (!std::setlocale(LC_TIME, locale.constData()))
        QSKIP(qPrintable(QStringLiteral("locale %1 missing: run the tests through scripts/test.sh")
                             .arg(QString::fromLatin1(locale))));
    TDatePicker picker;
    QCOMPARE(picker.displayFormat(), format);
    QCOMPARE(picker.sectionCount(), 3);
    picker.setDate(QDate(2024, 3, 8));
    const struct {
        QDateTimeEdit::Section section;
        QDate after;
    } steps[] = {{QDateTimeEdit::DaySection, QDate(2024, 3, 9)},
                 {QDateTimeEdit::MonthSection, QDate(2024, 4, 9)},
                 {QDateTimeEdit::YearSection, QDate(2025, 4, 9)}};
    for (const auto& step : steps) {
        picker.setCurrentSection(step.section);
        QCOMPARE(picker.currentSection(), step.section);
        picker.stepBy(1);
        QCOMPARE(picker.date(), step.after);
    }
    QVERIFY2(picker.text().contains(QLatin1String("2025")), qPrintable(picker.text()));
}

QTEST_MAIN(TestRegional)
#include "tst_regional.moc"
