// Ostrim's "Übersicht" window: it follows the period of the evaluation
// window, shows the figures, the missing log's message, saves CSV and prints
// its page.
#include "DurableFile.h"
#include "OstrimFixture.h"
#include "Overview.h"
#include "OverviewPage.h"
#include "PdfFacts.h"
#include "PeriodCsv.h"
#include "QtTranslations.h"
#include "RecordingQueue.h"
#include "RegionalDate.h"
#include "TestFiles.h"
#include "TicketStore.h"
#include "UiFonts.h"
#include "childprocess.h"

#include "TextPane.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <clocale>

namespace {
// "Speichern …", waited for until the file is written or its failure said.
void clickSave(TOverview& overview) {
    // The spy is attached before the click, so an end signalled while the click is still being
    // handled counts too. A failed QVERIFY leaves just this helper: the test is marked failed, yet
    // the caller goes on to its next line.
    QSignalSpy ended(&overview, &TOverview::saveEnded);
    QVERIFY(overview.save->isEnabled());
    QTest::mouseClick(overview.save, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 60000));
}

} // namespace

class TestOverviewWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallFontSubstitutes(); }
    void init() { f = std::make_unique<StationFixture>(); }
    // Runs after a failed check as well. Both settings are static and would outlast the test; the
    // file name question moreover may hold references to locals of the test that set it, such as
    // target, which are gone by now.
    void cleanup() {
        TOverview::setFileNameQuestionForTesting({});
        TOverview::setLiveIntervalForTesting(3000);
        f.reset();
    }

    void followsPresets();
    void todayPicksUpNewTickets();
    void todayFollowedLive();
    void keptFiguresAreTheLogs_data();
    void keptFiguresAreTheLogs();
    void missingLog();
    void keyOfTwoDaysSaid_data();
    void keyOfTwoDaysSaid();
    void numbersAsDatesUnderTheAccountsSetting_data();
    void numbersAsDatesUnderTheAccountsSetting();
    void savesCsv();
    void saveFailureLeavesNoFile();
    void printsItsPage();
    void listingUnchanged();
    void nearlyFullDiskKeepsTheOldFile_data();
    void nearlyFullDiskKeepsTheOldFile();
    void escapeAndCloseKeysClose_data();
    void escapeAndCloseKeysClose();
    void opensBesideTheWindow();
    void oldFiguresAreVeiled();
    void qtTextsInGerman();
    void countersTogetherAndAlone();
    void counterNotReachedOthersShown();
    void reversedPeriodSaidAtOnce();
    void oneStationHasNoChoice();

private:
    std::unique_ptr<Tfauswertung> loggedIn() { return startOstrim(typePin(Tfauswertung::DefaultPin())); }
    // Opens the overview and waits for its figures.
    TOverview* open(Tfauswertung& window);
    bool waitForFigures(TOverview& overview);
    // Waits until the overview has shown its figures `times` more times: with
    // a period that includes today, the live looks' figures.
    bool waitForLooks(TOverview& overview, int times);
    std::unique_ptr<StationFixture> f;
};

// Relies on pending() turning true within the click or date change itself. If nothing is pending
// there is no signal to come and the answer is true at once; waiting would run into the timeout.
// The spy exists before pending() is asked, so no figuresShown is lost between the question and
// the wait.
bool TestOverviewWindow::waitForFigures(TOverview& overview) {
    QSignalSpy shown(&overview, &TOverview::figuresShown);
    return overview.pending() ? shown.wait(120000) : true;
}

bool TestOverviewWindow::waitForLooks(TOverview& overview, int times) {
    QSignalSpy shown(&overview, &TOverview::figuresShown);
    return QTest::qWaitFor([&] { return shown.size() >= times; }, 60000);
}

TOverview* TestOverviewWindow::open(Tfauswertung& window) {
    QTest::mouseClick(window.btuebersicht, Qt::LeftButton);
    TOverview* overview = window.overview();
    // A missing overview is handed back as null. The result of the wait is dropped, so a timeout
    // shows up in the caller's checks.
    if (overview)
        waitForFigures(*overview);
    return overview;
}

void TestOverviewWindow::followsPresets() {
    // The fixture's today is 8 March 2024.
    StationFixture::write(f->iniPath,
                          "[01.03.2024]\r\nNr=10\r\n[07.03.2024]\r\nNr=30\r\n[08.03.2024]\r\nNr=20\r\n");
    StationFixture::write(f->logPath,
                          "07.03.2024 18:00:00 1\r\n08.03.2024 19:30:00 1\r\n08.03.2024 19:45:00 2\r\n");
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    QVERIFY(overview && overview->isVisible());
    QCOMPARE(overview->windowTitle(), QStringLiteral("Übersicht"));
    QCOMPARE(overview->figures().days.first, QDate(2024, 3, 8));
    QCOMPARE(overview->figures().totals.total, qint64(20));
    QCOMPARE(overview->figures().hours->arrivals[19], qint64(2));

    // The preset reaches back seven days from today and includes both ends, 1 to 8 March, which
    // makes eight days. The average divides by the days that had tickets, not by all eight: 10 +
    // 30 + 20 = 60, and 60 / 3 = 20,0.
    QTest::mouseClick(window->SpeedButton3, Qt::LeftButton); // "7 Tage"
    QVERIFY(waitForFigures(*overview));
    const TPeriodOverview::Figures& week = overview->figures();
    QCOMPARE(week.days.first, QDate(2024, 3, 1));
    QCOMPARE(week.days.size(), 8);
    QCOMPARE(OverviewPage::FigureLines(week),
             (QStringList{QStringLiteral("Marken im Zeitraum: 60"), QStringLiteral("Tage mit Marken: 3"),
                          QStringLiteral("Durchschnitt je Tag mit Marken: 20,0"),
                          QStringLiteral("Stärkster Tag: 07.03.2024 mit 30 Marken")}));
    QCOMPARE(week.hours->arrivals[18], qint64(1));
    QCOMPARE(week.hours->arrivals[19], qint64(2));

    // Both dates now stand on 7 March, which gives 30. Moving just the last day to 8 March
    // afterwards leaves the first where it is, so the sum becomes 30 + 20 = 50.
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton); // "Gestern"
    QVERIFY(waitForFigures(*overview));
    QCOMPARE(overview->figures().totals.total, qint64(30));
    // A date typed into "bis" counts too.
    window->bis->setDate(QDate(2024, 3, 8));
    QVERIFY(waitForFigures(*overview));
    QCOMPARE(overview->figures().totals.total, qint64(50));
}

void TestOverviewWindow::todayPicksUpNewTickets() {
    StationFixture::write(f->logPath, QByteArray());
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    QCOMPARE(overview->figures().totals.total, qint64(0));
    // Kalvo issues meanwhile.
    TTicketStore(f->iniPath).WriteIssue(QStringLiteral("08.03.2024"), 5);
    // Today is already the period on show, so this click changes no date. It must count again all
    // the same, or the 5 tickets written since would not show at once.
    QTest::mouseClick(window->SpeedButton2, Qt::LeftButton); // "Heute"
    QVERIFY(waitForFigures(*overview));
    QCOMPARE(overview->figures().totals.total, qint64(5));
    QCOMPARE(overview->figures().totals.busiestDay, QDate(2024, 3, 8));
}

void TestOverviewWindow::todayFollowedLive() {
    // An evening watched live: today's figures follow the new tickets of
    // every counter by themselves, without a click.
    TOverview::setLiveIntervalForTesting(20);
    const QString ost = f->dir.filePath(QStringLiteral("theke-ost"));
    QVERIFY(QDir().mkpath(ost));
    writeBytes(ost + QStringLiteral("/ticket.ini"), "[08.03.2024]\r\nNr=1\r\n");
    writeBytes(ost + QStringLiteral("/data.sys"), "08.03.2024 19:00:00 1\r\n");
    StationFixture::write(
        f->iniPath, "[08.03.2024]\r\nNr=1\r\n[Stationen]\r\nTheke Ost=" + QFile::encodeName(ost) + "\r\n");
    StationFixture::write(f->logPath, "08.03.2024 19:00:00 1\r\n");
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    QCOMPARE(overview->figures().totals.total, qint64(2));
    // Kalvo issues at both counters meanwhile.
    TTicketStore(f->iniPath).WriteIssue(QStringLiteral("08.03.2024"), 2);
    appendBytes(f->logPath, "08.03.2024 20:15:00 2\r\n");
    QVERIFY(DurableFile::replace(ost + QStringLiteral("/ticket.ini"), "[08.03.2024]\r\nNr=3\r\n") == 0);
    appendBytes(ost + QStringLiteral("/data.sys"), "08.03.2024 20:30:00 2\r\n08.03.2024 20:45:00 3\r\n");
    // The changes above can be seen one by one, so a look in between may find new counts with old
    // arrivals; hence both are waited for together. 2 own tickets and 3 of Theke Ost make 5, and
    // 20:15, 20:30 and 20:45 are the three arrivals in hour 20.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const TPeriodOverview::Figures& now = overview->figures();
            return now.totals.total == 5 && now.hours && now.hours->arrivals[20] == 3;
        },
        60000));
    // The buttons stay as they were while it looks.
    QVERIFY(overview->save->isEnabled());
    // A period without today is left alone.
    window->von->setDate(QDate(2024, 3, 1));
    // After the first date alone the period runs from 1 to 8 March and still holds today. The
    // second change takes today out, and the wait covers the count that belongs to it.
    window->bis->setDate(QDate(2024, 3, 7));
    QVERIFY(waitForFigures(*overview));
}

namespace {
enum class LogChange { InPlace, InPlaceAndGrown, Emptied, CutShort };
enum class NextLook { Open, Reopened, NewPeriod };
} // namespace

void TestOverviewWindow::keptFiguresAreTheLogs_data() {
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("look");
    const std::pair<LogChange, const char*> changes[] = {
        {LogChange::InPlace, "100 lines moved to hour 5 in place, same size"},
        {LogChange::InPlaceAndGrown, "100 lines moved to hour 5 in place, then 50 lines added"},
        {LogChange::Emptied, "emptied and written anew from a backup, same size"},
        {LogChange::CutShort, "cut short"}};
    const std::pair<NextLook, const char*> looks[] = {{NextLook::Open, "with the overview open"},
                                                      {NextLook::Reopened, "after reopening it"},
                                                      {NextLook::NewPeriod, "after a period change"}};
    for (const auto& [change, changeName] : changes) {
        for (const auto& [look, lookName] : looks)
            QTest::addRow("%s, %s", changeName, lookName) << int(change) << int(look);
    }
}

void TestOverviewWindow::keptFiguresAreTheLogs() {
    // An evening watched live, and the log changed under it otherwise than
    // by Kalvo's append (a restore from a backup, a log cut short): once the
    // live looks have seen the change, the overview shows the figures of a
    // fresh count of the files, open, reopened and for the next period.
    QFETCH(int, change);
    QFETCH(int, look);
    TOverview::setLiveIntervalForTesting(20);
    QList<QByteArray> lines;
    for (int i = 0; i < 300; ++i)
        lines.append(QStringLiteral("08.03.2024 %1:%2:%3 %4\r\n")
                         .arg(18 + i / 60)
                         .arg(i % 60, 2, 10, QLatin1Char('0'))
                         .arg(i % 7, 2, 10, QLatin1Char('0'))
                         .arg(i + 1)
                         .toLatin1());
    StationFixture::write(f->iniPath, "[01.03.2024]\r\nNr=4\r\n[08.03.2024]\r\nNr=300\r\n");
    StationFixture::write(f->logPath, lines.join());
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    QVERIFY(overview && overview->figures().hours);
    QCOMPARE(overview->figures().hours->arrivals[18], qint64(60));
    QVERIFY(waitForLooks(*overview, 2));

    // The first 100 lines at hour 5, the log's end as it was.
    QList<QByteArray> moved = lines;
    for (int i = 0; i < 100; ++i)
        moved[i].replace(11, 2, "05");
    qint64 atFive = 100;
    switch (LogChange(change)) {
    case LogChange::InPlace:
    case LogChange::InPlaceAndGrown: {
        QFile file(f->logPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(moved.join()), qint64(lines.join().size()));
        file.close();
        if (LogChange(change) == LogChange::InPlaceAndGrown) {
            QByteArray more;
            for (int i = 0; i < 50; ++i)
                more += "08.03.2024 23:" + QByteArray::number(10 + i) + ":00 " + QByteArray::number(301 + i) +
                        "\r\n";
            QVERIFY(appendBytes(f->logPath, more));
        }
        break;
    }
    case LogChange::Emptied: {
        QFile file(f->logPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(moved.join()), qint64(lines.join().size()));
        break;
    }
    case LogChange::CutShort:
        QVERIFY(QFile::resize(f->logPath, lines.mid(0, 150).join().size()));
        atFive = 0;
        break;
    }
    // Live looks ran on the changed log.
    QVERIFY(waitForLooks(*overview, 2));

    QDate first(2024, 3, 8);
    switch (NextLook(look)) {
    case NextLook::Open:
        break;
    case NextLook::Reopened:
        overview->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(overview));
        QTest::keyClick(overview, Qt::Key_Escape);
        QVERIFY(!overview->isVisible());
        QCOMPARE(open(*window), overview);
        QVERIFY(overview->isVisible());
        break;
    case NextLook::NewPeriod:
        QTest::mouseClick(window->SpeedButton3, Qt::LeftButton); // "7 Tage"
        QVERIFY(waitForFigures(*overview));
        first = QDate(2024, 3, 1);
        break;
    }
    const TPeriodOverview::Figures& shown = overview->figures();
    QCOMPARE(shown.days.first, first);
    QVERIFY(shown.hours);
    QCOMPARE(shown.hours->arrivals[5], atFive);
    const TPeriodOverview::Figures fresh =
        TPeriodOverview::Compute(f->iniPath, f->logPath, first, QDate(2024, 3, 8));
    QCOMPARE(TPeriodOverview::Csv(shown), TPeriodOverview::Csv(fresh));
}

void TestOverviewWindow::keyOfTwoDaysSaid_data() {
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<QStringList>("dayLines"); // of "7 Tage", 1 to 8 March 2024
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QStringList>("notes");      // what the listing and the week's overview say
    QTest::addColumn<QStringList>("notesToday"); // what the overview of the 8th says
    const QString said =
        QStringLiteral("Nicht eindeutig: [%1] Nr=%2 ist gezählt am %3, kann auch der %4 sein");
    const QString fourthOfMarch = said.arg(QStringLiteral("03/04/24"))
                                      .arg(7)
                                      .arg(QStringLiteral("04.03.2024"), QStringLiteral("03.04.2024"));
    // A key of the earlier behaviour (C: 4 March; British: 3 April) beside
    // German keys and a key only C reads: C is the stronger of the two.
    QTest::newRow("beside German keys and a stronger C key")
        << QByteArray("[01.03.2024]\r\nNr=4\r\n[08.03.2024]\r\nNr=20\r\n[12/17/23]\r\nNr=3\r\n"
                      "[03/04/24]\r\nNr=7\r\n")
        << QStringList{QStringLiteral("  01.03.2024: 4"), QStringLiteral("  04.03.2024: 7"),
                       QStringLiteral("  08.03.2024: 20")}
        << qint64(31) << QStringList{fourthOfMarch} << QStringList{};
    QTest::newRow("beside German keys, C and British as strong")
        << QByteArray("[01.03.2024]\r\nNr=4\r\n[08.03.2024]\r\nNr=20\r\n[03/04/24]\r\nNr=7\r\n")
        << QStringList{QStringLiteral("  01.03.2024: 4"), QStringLiteral("  04.03.2024: 7"),
                       QStringLiteral("  08.03.2024: 20")}
        << qint64(31) << QStringList{fourthOfMarch} << QStringList{};
    // An American station whose store a French account wrote to (17/02/2024
    // is only French): its own keys of days up to the 12th may be French too.
    const QString eighth = said.arg(QStringLiteral("03/08/2024"))
                               .arg(20)
                               .arg(QStringLiteral("08.03.2024"), QStringLiteral("03.08.2024"));
    QTest::newRow("an American station that holds French keys")
        << QByteArray("[02/27/2024]\r\nNr=1\r\n[02/28/2024]\r\nNr=1\r\n[02/29/2024]\r\nNr=1\r\n"
                      "[17/02/2024]\r\nNr=2\r\n[03/04/2024]\r\nNr=7\r\n[03/08/2024]\r\nNr=20\r\n")
        << QStringList{QStringLiteral("  04.03.2024: 7"), QStringLiteral("  08.03.2024: 20")} << qint64(27)
        << QStringList{said.arg(QStringLiteral("03/04/2024"))
                           .arg(7)
                           .arg(QStringLiteral("04.03.2024"), QStringLiteral("03.04.2024")),
                       eighth}
        << QStringList{eighth};
}

void TestOverviewWindow::keyOfTwoDaysSaid() {
    // A key that may name two days is counted on one of them and said
    // wherever it is counted: under the listing's days, on the overview's
    // page (and its printout) and in its CSV, whatever the formats' weights.
    QFETCH(QByteArray, store);
    QFETCH(QStringList, dayLines);
    QFETCH(qint64, total);
    QFETCH(QStringList, notes);
    QFETCH(QStringList, notesToday);
    StationFixture::write(f->iniPath, store);
    const auto window = loggedIn();
    QTest::mouseClick(window->SpeedButton3, Qt::LeftButton); // "7 Tage"
    QVERIFY(waitForText(*window));
    QStringList listed = window->Protokoll->toPlainText().split(QLatin1Char('\n'));
    listed = listed.filter(QRegularExpression(QStringLiteral("^  \\S")));
    QStringList expected = dayLines;
    for (const QString& note : std::as_const(notes))
        expected.append(QStringLiteral("  ") + note);
    QCOMPARE(listed, expected);

    const auto pageLines = [](const TPeriodOverview::Figures& figures) {
        QImage page(560, 900, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        return OverviewPage::Paint(painter, QRectF(page.rect()), figures).lines;
    };
    TOverview* overview = open(*window);
    const TPeriodOverview::Figures& week = overview->figures();
    QCOMPARE(week.days.first, QDate(2024, 3, 1));
    QCOMPARE(week.totals.total, total);
    const QStringList painted = pageLines(week);
    for (const QString& note : std::as_const(notes))
        QVERIFY2(painted.contains(note), qPrintable(painted.join(QLatin1Char('\n'))));
    QByteArray rows;
    for (const QString& note : std::as_const(notes))
        rows += note.toUtf8() + "\r\n";
    const QByteArray csv = TPeriodOverview::Csv(week);
    QVERIFY2(csv.endsWith("\r\n\r\n" + rows), csv.constData());

    // Only the keys that may name a day of the period.
    QTest::mouseClick(window->SpeedButton2, Qt::LeftButton); // "Heute"
    QVERIFY(waitForFigures(*overview));
    QCOMPARE(overview->figures().ambiguous, notesToday);
    const QStringList today = pageLines(overview->figures());
    for (const QString& note : std::as_const(notes))
        QCOMPARE(today.contains(note), notesToday.contains(note));
}

void TestOverviewWindow::numbersAsDatesUnderTheAccountsSetting_data() {
    QTest::addColumn<QStringList>("environment"); // NAME=value, after every LC_ and LANG variable is gone
    QTest::addColumn<QStringList>("lines");       // the page's first lines
    const auto page = [](const QLocale& numbers, const QString& first, const QString& last) {
        return QStringList{
            QStringLiteral("Übersicht %1 – %2").arg(first, last),
            QStringLiteral("Marken im Zeitraum: %1").arg(numbers.toString(6645)),
            QStringLiteral("Tage mit Marken: 6"),
            QStringLiteral("Durchschnitt je Tag mit Marken: %1").arg(numbers.toString(1107.5, 'f', 1)),
            QStringLiteral("Stärkster Tag: %1 mit %2 Marken").arg(last, numbers.toString(1234))};
    };
    // Without a regional setting of the account's own, numbers are German
    // as the dates are: 6.645 and 1.107,5, never 6,645 (which a German
    // reader takes for six) or 6 645.
    const QStringList german{
        QStringLiteral("Übersicht 03.03.2024 – 08.03.2024"), QStringLiteral("Marken im Zeitraum: 6.645"),
        QStringLiteral("Tage mit Marken: 6"), QStringLiteral("Durchschnitt je Tag mit Marken: 1.107,5"),
        QStringLiteral("Stärkster Tag: 08.03.2024 mit 1.234 Marken")};
    QCOMPARE(page(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("03.03.2024"),
                  QStringLiteral("08.03.2024")),
             german);
    QTest::newRow("LC_ALL=C") << QStringList{QStringLiteral("LC_ALL=C")} << german;
    QTest::newRow("LANG=POSIX") << QStringList{QStringLiteral("LANG=POSIX")} << german;
    QTest::newRow("LANG=de_DE.UTF-8") << QStringList{QStringLiteral("LANG=de_DE.UTF-8")} << german;
    // A setting the machine has not generated is C to the C library; one it
    // has keeps its own numbers.
    const bool french = std::setlocale(LC_TIME, "fr_FR.UTF-8") != nullptr;
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    QTest::addRow("LANG=fr_FR.UTF-8 (%s)", french ? "generated" : "not generated")
        << QStringList{QStringLiteral("LANG=fr_FR.UTF-8")}
        << (french ? page(QLocale(QLocale::French, QLocale::France), QStringLiteral("03/03/2024"),
                          QStringLiteral("08/03/2024"))
                   : german);
    QTest::newRow("LANG=en_US.UTF-8")
        << QStringList{QStringLiteral("LANG=en_US.UTF-8")}
        << QStringList{QStringLiteral("Übersicht 03/03/2024 – 03/08/2024"),
                       QStringLiteral("Marken im Zeitraum: 6,645"), QStringLiteral("Tage mit Marken: 6"),
                       QStringLiteral("Durchschnitt je Tag mit Marken: 1,107.5"),
                       QStringLiteral("Stärkster Tag: 03/08/2024 mit 1,234 Marken")};
    // Numbers of one setting, dates of another: the dates' setting decides.
    QTest::newRow("LANG=en_US.UTF-8, LC_TIME=de_DE.UTF-8")
        << QStringList{QStringLiteral("LANG=en_US.UTF-8"), QStringLiteral("LC_TIME=de_DE.UTF-8")} << german;
}

void TestOverviewWindow::numbersAsDatesUnderTheAccountsSetting() {
    // The overview in an Ostrim of its own, started by an account with the
    // regional setting of the row: its page's dates and numbers.
    QFETCH(QStringList, environment);
    QFETCH(QStringList, lines);
    StationFixture::write(f->iniPath, "[03.03.2024]\r\nNr=1000\r\n[04.03.2024]\r\nNr=1100\r\n"
                                      "[05.03.2024]\r\nNr=1111\r\n[06.03.2024]\r\nNr=1100\r\n"
                                      "[07.03.2024]\r\nNr=1100\r\n[08.03.2024]\r\nNr=1234\r\n");
    QProcessEnvironment account = QProcessEnvironment::systemEnvironment();
    for (const QString& name : account.keys()) {
        if (name.startsWith(QLatin1String("LC_")) || name.startsWith(QLatin1String("LANG")))
            account.remove(name);
    }
    for (const QString& setting : std::as_const(environment))
        account.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    account.insert(QStringLiteral("Windir"), f->dir.path());
    account.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess ostrim;
    ostrim.setProcessEnvironment(account);
    ostrim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ostrim.start(QStringLiteral(OSTRIMHOST_PATH),
                 {QStringLiteral("5000"), QStringLiteral("--account-setting")});
    const auto next = [&ostrim] {
        while (!ostrim.canReadLine()) {
            if (!ostrim.waitForReadyRead(60000))
                return QString();
        }
        return QString::fromUtf8(ostrim.readLine()).trimmed();
    };
    QCOMPARE(next(), QStringLiteral("ready"));
    ostrim.write("period 2024-03-03 2024-03-08\n");
    QVERIFY(next().startsWith(QLatin1String("shown 6645")));
    ostrim.write("page\n");
    QStringList shown;
    for (QString line = next(); line.startsWith(QLatin1String("line ")); line = next())
        shown.append(line.mid(5));
    ostrim.write("quit\n");
    QCOMPARE(shown.mid(0, lines.size()), lines);
    QCOMPARE(next(), QStringLiteral("closed"));
    QVERIFY(ostrim.waitForFinished(60000));
}

void TestOverviewWindow::missingLog() {
    StationFixture::write(f->iniPath, "[08.03.2024]\r\nNr=20\r\n");
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    QVERIFY(!overview->figures().hours);
    QCOMPARE(
        overview->figures().logError,
        QStringLiteral("Datei %1 kann nicht geöffnet werden: Die Datei %1 gibt es nicht").arg(f->logPath));
    // The rest still shows.
    QCOMPARE(overview->figures().totals.total, qint64(20));
    QVERIFY(f->errors().isEmpty());
}

void TestOverviewWindow::savesCsv() {
    StationFixture::write(f->iniPath, "[07.03.2024]\r\nNr=30\r\n[08.03.2024]\r\nNr=20\r\n");
    StationFixture::write(f->logPath, "08.03.2024 19:30:00 1\r\n");
    const QString target = f->dir.filePath(QStringLiteral("export/woche.csv"));
    QVERIFY(QDir().mkpath(f->dir.filePath(QStringLiteral("export"))));
    QString suggested;
    TOverview::setFileNameQuestionForTesting([&](QWidget*, const QString& suggestion) {
        suggested = suggestion;
        return target;
    });
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    // The period is 7 March alone. The 20 tickets of 8 March and the log's one arrival, also of 8
    // March, must therefore be missing from the file, which is why all 24 hours below are zero.
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton); // "Gestern"
    QVERIFY(waitForFigures(*overview));
    clickSave(*overview);
    QVERIFY(f->errors().isEmpty());
    QVERIFY(suggested.endsWith(QStringLiteral("Garderobe 2024-03-07 bis 2024-03-07.csv")));
    // The file starts with the UTF-8 byte order mark. The literal is split after it because a hex
    // escape takes in as many hex digits as follow, and the D and a of Datum are such digits.
    QByteArray expected = "\xEF\xBB\xBF"
                          "Datum;\"Marken\"\r\n07.03.2024;30\r\nSumme;30\r\n\r\nStunde;\"Ankünfte\"\r\n";
    for (int hour = 0; hour < 24; ++hour)
        expected += QByteArray::number(hour) + ";0\r\n";
    QCOMPARE(fileBytes(target), expected);
}

void TestOverviewWindow::saveFailureLeavesNoFile() {
    StationFixture::write(f->iniPath, "[08.03.2024]\r\nNr=20\r\n");
    const QString target = f->dir.filePath(QStringLiteral("missing folder/woche.csv"));
    TOverview::setFileNameQuestionForTesting([&](QWidget*, const QString&) { return target; });
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    clickSave(*overview);
    QCOMPARE(f->errors().size(), 1);
    QVERIFY2(f->errors().first().startsWith(
                 QStringLiteral("Die Datei %1 kann nicht gespeichert werden").arg(target)),
             qPrintable(f->errors().first()));
    QVERIFY(!QFile::exists(target));
}

void TestOverviewWindow::nearlyFullDiskKeepsTheOldFile_data() {
    QTest::addColumn<bool>("existing");
    QTest::newRow("a file of that name") << true;
    QTest::newRow("a new file") << false;
}

void TestOverviewWindow::nearlyFullDiskKeepsTheOldFile() {
    QFETCH(bool, existing);
    // A disk with 4 KB left, and a 20-year period whose CSV is far larger.
    const QString mountPoint = f->dir.filePath(QStringLiteral("stick"));
    QVERIFY(QDir().mkpath(mountPoint));
    // mounted() has to be asked before anything is written: without the small disk the files would
    // go to the ordinary one, and the save would succeed.
    const TinyTmpfs disk(mountPoint);
    if (!disk.mounted())
        QSKIP("cannot mount a tmpfs here (needs root)");
    const QString target = mountPoint + QStringLiteral("/zwanzig Jahre.csv");
    const QByteArray before = "Datum;Marken\r\nvom letzten Monat\r\n";
    if (existing)
        QVERIFY(writeBytes(target, before));
    disk.fillLeaving(4096);
    // A count on every fortieth day is enough: the CSV has a row for each day of the period, with
    // or without tickets, so its size comes from the dates and not from the store.
    QByteArray store;
    for (QDate day(2005, 1, 1); day <= QDate(2024, 12, 31); day = day.addDays(40))
        store += "[" + day.toString(QStringLiteral("dd.MM.yyyy")).toLatin1() + "]\r\nNr=57\r\n";
    StationFixture::write(f->iniPath, store);
    TOverview::setFileNameQuestionForTesting([&](QWidget*, const QString&) { return target; });
    const auto window = loggedIn();
    {
        // With its signals blocked, the first date changes unnoticed while the last is still the
        // old one. The block ends with the scope, so the change of the last date below is
        // signalled and finds both dates in place.
        const QSignalBlocker blockVon(window->von);
        window->von->setDate(QDate(2005, 1, 1));
    }
    window->bis->setDate(QDate(2024, 12, 31));
    TOverview* overview = open(*window);
    // open() has waited already but dropped the result; this call turns a timeout into a failure
    // here.
    QVERIFY(waitForFigures(*overview));
    // Makes sure the disk really is too small. From 2005 to 2024 there are 7305 days, and a row
    // such as 02.01.2005;0 with its line end takes 14 bytes, about 102000 in all against 4096
    // free.
    QVERIFY(TPeriodOverview::Csv(overview->figures()).size() > 100000);
    clickSave(*overview);
    // Told in German, whatever the regional setting, and nothing cut short left.
    QCOMPARE(
        f->errors(),
        QStringList{QStringLiteral("Die Datei %1 kann nicht gespeichert werden: Auf dem Datenträger von %1 "
                                   "ist kein Speicherplatz mehr frei.")
                        .arg(target)});
    if (existing)
        QCOMPARE(fileBytes(target), before);
    else
        QVERIFY(!QFile::exists(target));
    // Hidden files are listed too, so a temporary file left by a broken-off save would show up.
    // The entry "filler" is what fillLeaving() put there.
    QCOMPARE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden),
             existing ? (QStringList{QStringLiteral("filler"), QStringLiteral("zwanzig Jahre.csv")})
                      : QStringList{QStringLiteral("filler")});
}

void TestOverviewWindow::escapeAndCloseKeysClose_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
    QTest::newRow("the desktop's close key") << QKeySequence(QKeySequence::Close);
}

void TestOverviewWindow::escapeAndCloseKeysClose() {
    QFETCH(QKeySequence, keys);
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    QVERIFY(overview->isVisible());
    // Shortcuts are acted on in the active window, so the overview has to be activated, and that
    // has to have happened, before the keys are sent.
    overview->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(overview));
    QTest::keySequence(overview, keys);
    QVERIFY(!overview->isVisible());
    QVERIFY(window->isVisible());
}

void TestOverviewWindow::opensBesideTheWindow() {
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    // Not over the date fields: beside the window, where the screen has room.
    QVERIFY(!overview->frameGeometry().intersects(window->frameGeometry()));
    QVERIFY(overview->screen()->availableGeometry().contains(overview->frameGeometry()));
}

void TestOverviewWindow::oldFiguresAreVeiled() {
    StationFixture::write(f->iniPath, "[08.03.2024]\r\nNr=20\r\n");
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    // Gives the grey value of the darkest pixel on the page, 0 for black and 255 for white. A
    // single dark pixel decides, so the veiled page passes only if the veil lies over all of the
    // old text.
    const auto darkest = [overview] {
        const QImage image = overview->page->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                darkest = qMin(darkest, qGray(image.pixel(x, y)));
        }
        return darkest;
    };
    QVERIFY(darkest() < 60); // the figures in black
    // A new period is being counted: what stands there is the old one's.
    overview->showPeriod(QDate(2024, 3, 1), QDate(2024, 3, 8));
    // showPeriod() returns with the count still to come; without that, the grab below would show
    // the new figures and prove nothing.
    QVERIFY(overview->pending());
    QVERIFY2(darkest() > 150, qPrintable(QString::number(darkest())));
    QVERIFY(waitForFigures(*overview));
    QVERIFY(darkest() < 60);
}

void TestOverviewWindow::qtTextsInGerman() {
    QVERIFY2(InstallQtTranslations(), "Qt's German texts are missing (qt6-translations-l10n)");
    // The save dialog, as "Speichern …" opens it.
    QFileDialog dialog(nullptr, QStringLiteral("Übersicht speichern"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A native dialog has no Qt labels or buttons to find among its children.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts.append(label->text().remove(QLatin1Char('&')));
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        texts.append(button->text().remove(QLatin1Char('&')));
    for (const QString& german : {QStringLiteral("Suchen in:"), QStringLiteral("Dateiname:"),
                                  QStringLiteral("Speichern"), QStringLiteral("Abbrechen")})
        QVERIFY2(texts.contains(german), qPrintable(texts.join(QLatin1Char('|'))));
    // The message boxes' buttons, and the question before a file is replaced.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Ostrim"), QString(),
                    QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Ja"));
    QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Nein"));
    // The source text is the key into Qt's catalogue and must match it to the letter, line break
    // included. Without a translation tr() gives the English text back, in which "existiert" does
    // not occur.
    QVERIFY2(QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                 .contains(QStringLiteral("existiert")),
             qPrintable(QFileDialog::tr("%1 already exists.\nDo you want to replace it?")));
}

namespace {
// Two further counters of the venue, each in a folder of its own, listed in
// the station's ticket.ini.
void twoMoreCounters(StationFixture& f, const QString& secondFolder) {
    // Theke Ost is built here in full, with 5 tickets on 7 March and 40 on 8 March. The second
    // folder is merely listed: the caller creates it beforehand, or leaves it out to have a
    // counter that cannot be reached.
    const QString first = f.dir.filePath(QStringLiteral("theke-ost"));
    QDir().mkpath(first);
    writeBytes(first + QStringLiteral("/ticket.ini"), "[07.03.2024]\r\nNr=5\r\n[08.03.2024]\r\nNr=40\r\n");
    writeBytes(first + QStringLiteral("/data.sys"), "08.03.2024 20:00:00 1\r\n08.03.2024 21:00:00 2\r\n");
    // The order under [Stationen] is the order in which the counters appear in the choice and in
    // the page's lines, after the own station.
    StationFixture::write(f.iniPath,
                          "[08.03.2024]\r\nNr=20\r\n[Stationen]\r\nTheke Ost=" + QFile::encodeName(first) +
                              "\r\nTheke West=" + QFile::encodeName(secondFolder) + "\r\n");
}
} // namespace

void TestOverviewWindow::countersTogetherAndAlone() {
    const QString west = f->dir.filePath(QStringLiteral("theke-west"));
    QVERIFY(QDir().mkpath(west));
    writeBytes(west + QStringLiteral("/ticket.ini"), "[08.03.2024]\r\nNr=100\r\n");
    writeBytes(west + QStringLiteral("/data.sys"), "08.03.2024 20:30:00 1\r\n");
    twoMoreCounters(*f, west);
    StationFixture::write(f->logPath, "08.03.2024 19:30:00 1\r\n");
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    QVERIFY(overview->stationChoice->isVisibleTo(overview));
    QStringList choices;
    for (int i = 0; i < overview->stationChoice->count(); ++i)
        choices.append(overview->stationChoice->itemText(i));
    QCOMPARE(choices, (QStringList{QStringLiteral("Alle Stationen"), QStringLiteral("Diese Station"),
                                   QStringLiteral("Theke Ost"), QStringLiteral("Theke West")}));
    // All of them together, the default.
    const TPeriodOverview::Figures& all = overview->figures();
    QCOMPARE(all.stationName, QStringLiteral("alle Stationen"));
    QCOMPARE(all.totals.total, qint64(160));
    QCOMPARE(all.counters.size(), size_t(3));
    QCOMPARE(all.bars.front().parts, (std::vector<qint64>{20, 40, 100}));
    QCOMPARE(all.hours->arrivals[19] + all.hours->arrivals[20] + all.hours->arrivals[21], qint64(4));
    QCOMPARE(
        OverviewPage::CounterLines(all),
        (QStringList{
            QStringLiteral("Diese Station: 20 Marken, 1 Tag mit Marken, stärkster Tag 08.03.2024 mit 20"),
            QStringLiteral("Theke Ost: 40 Marken, 1 Tag mit Marken, stärkster Tag 08.03.2024 mit 40"),
            QStringLiteral("Theke West: 100 Marken, 1 Tag mit Marken, stärkster Tag 08.03.2024 mit 100")}));
    // One alone.
    overview->stationChoice->setCurrentIndex(2);
    QVERIFY(waitForFigures(*overview));
    QCOMPARE(overview->figures().stationName, QStringLiteral("Theke Ost"));
    QCOMPARE(overview->figures().totals.total, qint64(40));
    QVERIFY(overview->figures().counters.empty());
    // The choice holds for the next period.
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton); // "Gestern"
    QVERIFY(waitForFigures(*overview));
    QCOMPARE(overview->figures().totals.total, qint64(5));
    // The main window's listing stays the own station's.
    QVERIFY(waitForText(*window));
    QCOMPARE(window->Protokoll->toPlainText().count(QStringLiteral(": ")), 0);
}

void TestOverviewWindow::reversedPeriodSaidAtOnce() {
    const QString west = f->dir.filePath(QStringLiteral("theke-west"));
    QVERIFY(QDir().mkpath(west));
    writeBytes(west + QStringLiteral("/ticket.ini"), "[08.03.2024]\r\nNr=100\r\n");
    twoMoreCounters(*f, west);
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    QVERIFY(!overview->pending());
    // "bis" set before "von": said there and then, without a count that a
    // counter's folder (one that hangs, say) could hold up.
    window->bis->setDate(window->von->date().addDays(-3));
    // Asked without returning to the event loop. The first day is 8 March and the last becomes 5
    // March, so there is nothing to count and the figures must be ready when setDate() returns.
    QVERIFY(!overview->pending());
    QCOMPARE(overview->state->text(), QString());
    QCOMPARE(OverviewPage::ReversedPeriodLine(overview->figures()),
             QStringLiteral("Der erste Tag (%1) liegt nach dem letzten (%2): Der Zeitraum hat keine Tage.")
                 .arg(RegionalDate(window->von->date()), RegionalDate(window->bis->date())));
    QVERIFY(overview->save->isEnabled());
}

void TestOverviewWindow::counterNotReachedOthersShown() {
    twoMoreCounters(*f, f->dir.filePath(QStringLiteral("abgebaut")));
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    const TPeriodOverview::Figures& all = overview->figures();
    // The unreachable counter adds nothing and does not spoil the rest: 20 own tickets and 40 of
    // Theke Ost.
    QCOMPARE(all.totals.total, qint64(60));
    QCOMPARE(OverviewPage::CounterLines(all).last(),
             QStringLiteral("Theke West: nicht erreichbar (%1: Datei oder Ordner nicht vorhanden)")
                 .arg(f->dir.filePath(QStringLiteral("abgebaut"))));
    // That one alone: the page says it was not reached.
    overview->stationChoice->setCurrentIndex(3);
    // Entry 3 is Theke West, whose folder does not exist. The count still ends and shows its
    // figures, with reached false instead of a silent zero.
    QVERIFY(waitForFigures(*overview));
    QVERIFY(!overview->figures().reached);
}

void TestOverviewWindow::oneStationHasNoChoice() {
    StationFixture::write(f->iniPath, "[08.03.2024]\r\nNr=20\r\n");
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    // The ini has no [Stationen] section, so the choice is hidden, and counters and stationName
    // stay empty.
    QVERIFY(!overview->stationChoice->isVisibleTo(overview));
    QVERIFY(overview->figures().counters.empty());
    QVERIFY(overview->figures().stationName.isEmpty());
    QCOMPARE(overview->figures().totals.total, qint64(20));
}

void TestOverviewWindow::printsItsPage() {
    StationFixture::write(f->iniPath, "[08.03.2024]\r\nNr=20\r\n");
    StationFixture::write(f->logPath, "08.03.2024 19:30:00 1\r\n");
    RecordedPrinting printing;
    // Set up before the window is started, so this one recorded printer is what the click finds.
    printing.onePrinter(QStringLiteral("Theke"), paperOf(QPageSize::A4, QMarginsF(5, 5, 5, 5)));
    const auto window = loggedIn();
    TOverview* overview = open(*window);
    QVERIFY(clickAndWaitForPrint(*window, overview->print));
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join(QLatin1Char('\n'))));
    QCOMPARE(printing.state.jobs.size(), 1);
    QCOMPARE(printing.state.jobs[0].title, QStringLiteral("Garderobe"));
    const PdfFacts pdf = readPdf(printing.pdfFile(0));
    QCOMPARE(pdf.pages, 1);
    QVERIFY2(pdf.line(QStringLiteral("Übersicht 08.03.2024 – 08.03.2024")), qPrintable(pdf.text));
    QVERIFY(pdf.line(QStringLiteral("Marken im Zeitraum: 20")));
    QVERIFY(pdf.line(QStringLiteral("Ankünfte je Stunde")));
    // Without a default printer, the listing's rule: a message, no job.
    printing.state.destinations.defaultName.clear();
    // The list still holds the job of the first click, so a size of 1 below means that this click
    // added none.
    QVERIFY(clickAndWaitForPrint(*window, overview->print));
    QCOMPARE(f->errors(), QStringList{QStringLiteral("Zur Zeit ist kein Standarddrucker gewählt.")});
    QCOMPARE(printing.state.jobs.size(), 1);
}

void TestOverviewWindow::listingUnchanged() {
    StationFixture::write(f->iniPath, "[08.03.2024]\r\nNr=20\r\n");
    const auto window = loggedIn();
    // Taken after the login and before the overview is opened, so the comparison shows that
    // opening and counting leave the listing alone.
    const QString listing = window->Protokoll->toPlainText();
    open(*window);
    QCOMPARE(window->Protokoll->toPlainText(), listing);
    QCOMPARE(window->btuebersicht->geometry(), QRect(5, 70, 81, 25));
    // Reached with Tab, after the listing's own controls (see tst_ostrim_window).
    QCOMPARE(window->btuebersicht->focusPolicy(), Qt::StrongFocus);
    QVERIFY(!window->btgo->isVisible());
}

QTEST_MAIN(TestOverviewWindow)
#include "tst_overview_window.moc"
