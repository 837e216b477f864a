#include "ControlLayout.h"
#include "Datum.h"
#include "FileLock.h"
#include "Main.h"
#include "RecordingPrinter.h"
#include "RegionalDate.h"
#include "StationFixture.h"
#include "StationLock.h"
#include "StationProcess.h"
#include "UiFonts.h"
#include "WindowThreadTicks.h"
#include "childprocess.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "TicketStore.h"

namespace {
qint32 TTicketStoreCounter(const QString& path) {
    return TTicketStore(path).ReadCounter();
}
} // namespace

class TestKalvoWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void controls_data();
    void controls();
    void firstStart();
    void pressFromStore_data();
    void pressFromStore();
    void todayWithoutCounter_data();
    void todayWithoutCounter();
    void pastMidnightContinues();
    void failedStoreWrite();
    void issueLogRemoved();
    void logWritableByOthers();
    void fullDiskUnderTheLog_data();
    void fullDiskUnderTheLog();
    void printerFailureKeepsNumber();
    void buttonDisabledWhilePrinting();
    void buttonsWaitForTheSecondAnswer();
    void clockClickDuringAnIssueTakesEffect_data();
    void clockClickDuringAnIssueTakesEffect();
    void messageLeavesTheNumberInSight();
    void failedLoadIsRetriedBeforeIssuing();
    void printerIndexTakenAtLoad();
    void errorBoxText_data();
    void errorBoxText();
    void oneStationPerStore();
    void runningKalvoHoldsTheStore();
    void onePressOneNumber_data();
    void onePressOneNumber();
    void numberPaintedBeforePrinting();
    void stationLockTakenBeforeIssuing();
    void kalvoStartedInReadOnlyFolder();
    void issueWaitsForALogReader_data();
    void issueWaitsForALogReader();
    void storeBehindLog_data();
    void windowAnswersWhileDayCountsWaitForTheLock();
    void storeBehindLog();
    void restartMessageOverTheShownWindow();
    void notARegularFile_data();
    void notARegularFile();
    void plantedStoreLink();
    void largestNumber();
    void windowAnswersWhileTheLogIsHeld();

private:
    std::unique_ptr<TFmain> start();
    // A click on "Nächste Nr", waited for until the issue has ended (or, where
    // the test holds the print answers, until its first ticket waits).
    void press(TFmain& window) {
        const bool enabled = window.BTprint->isEnabled();
        QSignalSpy ended(&window, &TFmain::issueEnded);
        const qsizetype calls = printer.calls.size();
        QTest::mouseClick(window.BTprint, Qt::LeftButton);
        if (enabled)
            QVERIFY(QTest::qWaitFor(
                [&] { return !ended.isEmpty() || (printer.holdAnswers && printer.calls.size() > calls); },
                60000));
    }
    // The clock button, its dialog left with "Abbruch": a load, waited for
    // until it has answered and its day counts are written back.
    void reload(TFmain& window) {
        QSignalSpy loaded(&window, &TFmain::loadEnded);
        QTest::mouseClick(window.SpeedButton1, Qt::LeftButton);
        QVERIFY(window.clockDialog() && window.clockDialog()->isVisible());
        QTest::mouseClick(window.clockDialog()->Button2, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 60000));
        QVERIFY(QTest::qWaitFor([&] { return !window.restoringDayCounts(); }, 60000));
    }

    std::unique_ptr<StationFixture> f;
    RecordingPrinter printer;
};

void TestKalvoWindow::initTestCase() {
    InstallFontSubstitutes();
    // The stations of these tests lie on a local disk, which a busy machine
    // may keep waiting for its sync longer than the second after which the
    // station says that its folder cannot be reached; the test of a folder
    // that does not answer (tst_kalvo_mount) runs with the program's own.
    KalvoCore::setSilenceLimitForTesting(600000);
}

void TestKalvoWindow::init() {
    f = std::make_unique<StationFixture>();
    printer = RecordingPrinter();
}

void TestKalvoWindow::cleanup() {
    f.reset();
}

std::unique_ptr<TFmain> TestKalvoWindow::start() {
    auto window = std::make_unique<TFmain>();
    window->setAusdruck(&printer);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("window not exposed");
    // The load runs on a worker, and its day counts are written back on another.
    if (!QTest::qWaitFor([&] { return !window->loading(); }, 60000))
        qWarning("the first load did not answer");
    if (!QTest::qWaitFor([&] { return !window->restoringDayCounts(); }, 60000))
        qWarning("day counts not written back");
    return window;
}

void TestKalvoWindow::layout() {
    const auto window = start();
    QCOMPARE(window->windowTitle(), QStringLiteral("Garderobe"));
    QCOMPARE(window->size(), QSize(260, 123));
    QCOMPARE(window->minimumSize(), QSize(260, 123));
    QCOMPARE(window->maximumSize(), QSize(260, 123));
    QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(window->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(window->palette().color(QPalette::Window), window->palette().color(QPalette::Button));

    QCOMPARE(window->lnr->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(window->lzeit->alignment().testFlag(Qt::AlignHCenter));
    QCOMPARE(window->SpeedButton1->focusPolicy(), Qt::NoFocus);
    const QIcon icon = window->SpeedButton1->icon();
    QCOMPARE(window->SpeedButton1->iconSize(), QSize(16, 16));
    QVERIFY(icon.pixmap(16, 16, QIcon::Normal).toImage() != icon.pixmap(16, 16, QIcon::Disabled).toImage());
    QVERIFY(window->BTprint->hasFocus());
    QCOMPARE(QFontInfo(window->BTprint->font()).family(), QStringLiteral("Liberation Sans"));
}

void TestKalvoWindow::controls_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::newRow("Label1") << QStringLiteral("Label1") << QStringLiteral("Aktuelle Nr: ")
                            << QRect(25, 31, 116, 24) << 19 << true;
    // The number: as wide as it needs.
    QTest::newRow("lnr") << QStringLiteral("lnr") << QString() << QRect(138, 31, 0, 0) << 19 << true;
    QTest::newRow("lzeit") << QStringLiteral("lzeit") << QString() << QRect(0, 103, 260, 20) << 16 << false;
    QTest::newRow("SpeedButton1") << QStringLiteral("SpeedButton1") << QString(QLatin1String(""))
                                  << QRect(10, 75, 23, 22) << 0 << false;
    QTest::newRow("BTprint") << QStringLiteral("BTprint") << QStringLiteral("Nächste Nr")
                             << QRect(140, 71, 95, 25) << 13 << true;
}

void TestKalvoWindow::controls() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    const auto window = start();
    const QWidget* widget = window->findChild<QWidget*>(control);
    CompareControl(widget, text, geometry, pixelSize);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(widget->font().bold(), bold);
}

void TestKalvoWindow::firstStart() {
    const auto window = start();
    QVERIFY(QFile::exists(f->logPath));
    QCOMPARE(QFileInfo(f->logPath).size(), 0);
    QVERIFY(!QFile::exists(f->iniPath));
    QCOMPARE(window->lnr->text(), QStringLiteral("0"));
    QCOMPARE(window->lzeit->text(), QStringLiteral("Freitag 08.03.2024 14:05:09"));
    QCOMPARE(window->iniPath(), f->iniPath);
    QCOMPARE(window->logPath(), f->logPath);

    f->now = f->now.addSecs(60);
    press(*window);
    QCOMPARE(window->lnr->text(), QStringLiteral("1"));
    QCOMPARE(StationFixture::read(f->iniPath),
             QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=1\r\n[08.03.2024]\r\nNr=1\r\n"));
    QCOMPARE(StationFixture::read(f->logPath), QByteArray("08.03.2024 14:06:09 1\r\n"));
    QCOMPARE(printer.calls.size(), 2);
    QCOMPARE(printer.calls[0].number, 1);
    QCOMPARE(printer.calls[1].number, 1);
    QCOMPARE(printer.calls[0].printerIndex, -1);
    QCOMPARE(printer.calls[1].printerIndex, -1);
    QVERIFY(window->BTprint->isEnabled());
    QVERIFY(f->messages.isEmpty());

    press(*window);
    QCOMPARE(window->lnr->text(), QStringLiteral("2"));
    QCOMPARE(StationFixture::read(f->logPath),
             QByteArray("08.03.2024 14:06:09 1\r\n08.03.2024 14:06:09 2\r\n"));
    QCOMPARE(printer.calls.size(), 4);
    QCOMPARE(printer.calls[3].number, 2);
}

void TestKalvoWindow::pressFromStore_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("shownAtStart");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<QByteArray>("iniAfter");
    QTest::newRow("same day continues")
        << QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=41\r\n[08.03.2024]\r\nNr=41\r\n")
        << QByteArray("08.03.2024 13:00:00 41\r\n") << "41"
        << "42" << QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=42\r\n[08.03.2024]\r\nNr=42\r\n");
    QTest::newRow("a later day restarts, the day before kept")
        << QByteArray("[Ticket]\r\nTag=07.03.2024\r\nNr=57\r\n[07.03.2024]\r\nNr=57\r\n") << QByteArray()
        << "0"
        << "1"
        << QByteArray(
               "[Ticket]\r\nTag=08.03.2024\r\nNr=1\r\n[07.03.2024]\r\nNr=57\r\n[08.03.2024]\r\nNr=1\r\n");
}

void TestKalvoWindow::pressFromStore() {
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, log);
    QFETCH(QString, shownAtStart);
    QFETCH(QString, shownAfter);
    QFETCH(QByteArray, iniAfter);
    StationFixture::write(f->iniPath, ini);
    StationFixture::write(f->logPath, log);
    const auto window = start();
    QCOMPARE(window->lnr->text(), shownAtStart);
    // A load writes nothing.
    QCOMPARE(StationFixture::read(f->iniPath), ini);
    QCOMPARE(StationFixture::read(f->logPath), log);
    press(*window);
    QCOMPARE(window->lnr->text(), shownAfter);
    QCOMPARE(StationFixture::read(f->iniPath), iniAfter);
    QCOMPARE(StationFixture::read(f->logPath), log + "08.03.2024 14:05:09 " + shownAfter.toLatin1() + "\r\n");
}

void TestKalvoWindow::todayWithoutCounter_data() {
    QTest::addColumn<QByteArray>("ticket");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Nr missing") << QByteArray("[Ticket]\r\nTag=08.03.2024\r\n") << QStringLiteral("0");
    QTest::newRow("Nr no number") << QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=elf\r\n")
                                  << QStringLiteral("0");
    QTest::newRow("Nr empty") << QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=\r\n") << QStringLiteral("0");
    QTest::newRow("Tag of another day")
        << QByteArray("[Ticket]\r\nTag=07.03.2024\r\nNr=5\r\n") << QStringLiteral("0");
    // Today, written under another account's regional setting: the same
    // day, whose numbers are not handed out again.
    QTest::newRow("Tag of today under another date format")
        << QByteArray("[Ticket]\r\nTag=8.3.2024\r\nNr=5\r\n") << QStringLiteral("5");
    QTest::newRow("Tag of today, American")
        << QByteArray("[Ticket]\r\nTag=03/08/2024\r\nNr=7\r\n") << QStringLiteral("7");
}

void TestKalvoWindow::todayWithoutCounter() {
    QFETCH(QByteArray, ticket);
    QFETCH(QString, shown);
    StationFixture::write(f->iniPath, ticket);
    const auto window = start();
    QCOMPARE(window->lnr->text(), shown);
}

void TestKalvoWindow::pastMidnightContinues() {
    StationFixture::write(f->iniPath, "[Ticket]\r\nTag=08.03.2024\r\nNr=57\r\n[08.03.2024]\r\nNr=57\r\n");
    f->now = QDateTime(QDate(2024, 3, 8), QTime(23, 50, 0));
    auto window = start();
    QCOMPARE(window->lnr->text(), QStringLiteral("57"));
    f->now = QDateTime(QDate(2024, 3, 9), QTime(0, 0, 0, 500));
    press(*window);
    QCOMPARE(window->lnr->text(), QStringLiteral("58"));
    QCOMPARE(StationFixture::read(f->iniPath),
             QByteArray("[Ticket]\r\nTag=09.03.2024\r\nNr=58\r\n[08.03.2024]\r\nNr=57\r\n"
                        "[09.03.2024]\r\nNr=58\r\n"));
    QCOMPARE(StationFixture::read(f->logPath), QByteArray("09.03.2024 58\r\n"));

    window.reset();
    f->now = QDateTime(QDate(2024, 3, 9), QTime(10, 0, 0));
    window = start();
    QCOMPARE(window->lnr->text(), QStringLiteral("58"));
    press(*window);
    QCOMPARE(window->lnr->text(), QStringLiteral("59"));
}

void TestKalvoWindow::failedStoreWrite() {
    StationFixture::write(f->iniPath, "[Ticket]\r\nTag=08.03.2024\r\nNr=11\r\n[08.03.2024]\r\nNr=11\r\n");
    StationFixture::write(f->logPath, QByteArray());
    const auto window = start();
    QCOMPARE(window->lnr->text(), QStringLiteral("11"));
    const QByteArray before = StationFixture::read(f->iniPath);
    // The write lock cannot be taken: a folder stands at its name.
    QVERIFY(QDir().mkdir(f->iniPath + QStringLiteral(".lock")));
    press(*window);
    QCOMPARE(f->errors(), QStringList{QStringLiteral("In %1 kann nicht geschrieben werden: %1.lock ist keine "
                                                     "gewöhnliche Datei und wird nicht geöffnet.")
                                          .arg(f->iniPath)});
    QCOMPARE(f->titles.value(0), QStringLiteral("garderobe"));
    QCOMPARE(window->lnr->text(), QStringLiteral("11"));
    QVERIFY(window->BTprint->isEnabled());
    QCOMPARE(StationFixture::read(f->iniPath), before);
    QCOMPARE(StationFixture::read(f->logPath), QByteArray());
    QVERIFY(printer.calls.isEmpty());

    // 12 was never stored, logged or printed: it is the next number still.
    QVERIFY(QDir().rmdir(f->iniPath + QStringLiteral(".lock")));
    press(*window);
    QCOMPARE(window->lnr->text(), QStringLiteral("12"));
    QCOMPARE(StationFixture::read(f->iniPath),
             QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=12\r\n[08.03.2024]\r\nNr=12\r\n"));
    QCOMPARE(StationFixture::read(f->logPath), QByteArray("08.03.2024 14:05:09 12\r\n"));
    QCOMPARE(printer.calls.size(), 2);
}

void TestKalvoWindow::issueLogRemoved() {
    const auto window = start();
    QVERIFY(QFile::remove(f->logPath));
    press(*window);
    QCOMPARE(
        f->errors(),
        QStringList{QStringLiteral("Datei nicht gefunden: Die Datei %1 gibt es nicht.").arg(f->logPath)});
    QCOMPARE(window->lnr->text(), QStringLiteral("0"));
    // The log is written before the store: a number the log could not
    // witness is not used up.
    QCOMPARE(TTicketStoreCounter(f->iniPath), 0);
    QVERIFY(printer.calls.isEmpty());
    QVERIFY(window->BTprint->isEnabled());
    QVERIFY(!QFile::exists(f->logPath));

    // The next load creates the log again, empty, and the count goes on.
    reload(*window);
    QVERIFY(QFile::exists(f->logPath));
    QCOMPARE(QFileInfo(f->logPath).size(), 0);
}

void TestKalvoWindow::logWritableByOthers() {
    // The log left writable for every account (as a member's hand may
    // leave it): named in a warning at the load, once.
    StationFixture::write(f->logPath, QByteArray());
    QVERIFY(::chmod(QFile::encodeName(f->logPath).constData(), 0666) == 0);
    const auto window = start();
    QCOMPARE(f->messages.size(), 1);
    QCOMPARE(f->messages[0].first, Messages::Kind::Warning);
    QVERIFY2(
        f->messages[0].second.startsWith(QStringLiteral("Die Datei %1 gehört dem Konto root und der Gruppe "
                                                        "root und hat die Rechte rw-rw-rw- (0666): auch "
                                                        "Konten außerhalb der Gruppe root können sie ändern")
                                             .arg(f->logPath)),
        qPrintable(f->messages[0].second));
    reload(*window);
    QCOMPARE(f->messages.size(), 1);
    // Mended: nothing more to say; issues go on as ever.
    QVERIFY(::chmod(QFile::encodeName(f->logPath).constData(), 0660) == 0);
    reload(*window);
    press(*window);
    QCOMPARE(f->messages.size(), 1);
    QCOMPARE(window->lnr->text(), QStringLiteral("1"));
}

void TestKalvoWindow::fullDiskUnderTheLog_data() {
    QTest::addColumn<qint64>("roomLeft");
    QTest::addColumn<QString>("message"); // @log and @store: their paths
    QTest::newRow("room for the store's new content, not for the log's line")
        << qint64(4096)
        << QStringLiteral("E/A-Fehler 112: Auf dem Datenträger von @log ist kein Speicherplatz mehr frei.");
    // The store's new content is made first: no line is logged for a
    // number the store then cannot take.
    QTest::newRow("no room at all") << qint64(0)
                                    << QStringLiteral(
                                           "In @store kann nicht geschrieben werden: Auf dem Datenträger "
                                           "von @store ist kein Speicherplatz mehr frei.");
}

void TestKalvoWindow::fullDiskUnderTheLog() {
    QFETCH(qint64, roomLeft);
    QFETCH(QString, message);
    // The station's folder on a small disk; after the evening's first
    // issue the log fills its last page to the byte, so that its next line
    // needs a page that the disk no longer has, while the store still has
    // room for its new content.
    const TinyTmpfs disk(f->dir.path());
    if (!disk.mounted())
        QSKIP("cannot mount a tmpfs here (needs root)");
    QByteArray log;
    qint32 last = 0;
    while (log.size() < 4096 - 100)
        log += "08.03.2024 10:00:00 " + QByteArray::number(++last) + "\r\n";
    const QByteArray firstLine = "08.03.2024 14:05:09 " + QByteArray::number(last + 1) + "\r\n";
    log += QByteArray(4096 - firstLine.size() - log.size() - 2, 'x') + "\r\n";
    StationFixture::write(f->logPath, log);
    const QByteArray store = "[Ticket]\r\nTag=08.03.2024\r\nNr=" + QByteArray::number(last) +
                             "\r\n[08.03.2024]\r\nNr=" + QByteArray::number(last) + "\r\n";
    StationFixture::write(f->iniPath, store);
    const auto window = start();
    press(*window);
    log += firstLine;
    ++last;
    QCOMPARE(window->lnr->text(), QString::number(last));
    QCOMPARE(StationFixture::read(f->logPath), log);
    QCOMPARE(log.size(), 4096);
    const QByteArray stored = StationFixture::read(f->iniPath);
    printer.calls.clear();
    disk.fillLeaving(roomLeft);

    press(*window);
    // The file and the cause, in words; nothing used up.
    QCOMPARE(
        f->errors(),
        QStringList{
            message.replace(QLatin1String("@log"), f->logPath).replace(QLatin1String("@store"), f->iniPath)});
    QCOMPARE(window->lnr->text(), QString::number(last));
    QCOMPARE(StationFixture::read(f->logPath), log);
    QCOMPARE(StationFixture::read(f->iniPath), stored);
    QVERIFY(printer.calls.isEmpty());
    const QStringList left = QDir(f->dir.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, (QStringList{QStringLiteral("data.sys"), QStringLiteral("filler"),
                                QStringLiteral("ticket.ini"), QStringLiteral("ticket.ini.lock")}));

    // Room again: the next press gives the next number, no gap in the log.
    QVERIFY(QFile::remove(f->dir.filePath(QStringLiteral("filler"))));
    press(*window);
    QCOMPARE(window->lnr->text(), QString::number(last + 1));
    QCOMPARE(StationFixture::read(f->logPath),
             log + "08.03.2024 14:05:09 " + QByteArray::number(last + 1) + "\r\n");
    QCOMPARE(TTicketStoreCounter(f->iniPath), last + 1);
}

void TestKalvoWindow::printerFailureKeepsNumber() {
    printer.failOnCall = 1;
    printer.failure = QStringLiteral("Druckerindex außerhalb des zulässigen Bereichs");
    const auto window = start();
    press(*window);
    QCOMPARE(f->errors(), QStringList{QStringLiteral("Druckerindex außerhalb des zulässigen Bereichs.")});
    QCOMPARE(printer.calls.size(), 1);
    QCOMPARE(window->lnr->text(), QStringLiteral("1"));
    QCOMPARE(StationFixture::read(f->logPath), QByteArray("08.03.2024 14:05:09 1\r\n"));
    QCOMPARE(TTicketStoreCounter(f->iniPath), 1);
    QVERIFY(window->BTprint->isEnabled());

    printer.failOnCall = 0;
    press(*window);
    QCOMPARE(window->lnr->text(), QStringLiteral("2"));
    QCOMPARE(printer.calls.size(), 3);
}

void TestKalvoWindow::buttonDisabledWhilePrinting() {
    const auto window = start();
    QList<bool> enabledDuringPrint;
    printer.duringPrint = [&] { enabledDuringPrint.append(window->BTprint->isEnabled()); };
    press(*window);
    QCOMPARE(enabledDuringPrint, (QList<bool>{false, false}));
    QVERIFY(window->BTprint->isEnabled());
    QVERIFY(window->BTprint->hasFocus());
}

void TestKalvoWindow::buttonsWaitForTheSecondAnswer() {
    // The print server answers later: the window is free meanwhile, but no
    // second issue and no clock dialog may start before the issue has ended.
    printer.holdAnswers = true;
    printer.notice = QStringLiteral("Der Drucker Bon ist angehalten: kein Papier. Die Marke 1 wartet in der "
                                    "Warteschlange.");
    const auto window = start();
    press(*window);
    QCOMPARE(window->lnr->text(), QStringLiteral("1"));
    QCOMPARE(printer.calls.size(), 1);
    QVERIFY(!window->BTprint->isEnabled());
    // The clock button is taken; its dialog waits for the issue's end.
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    QVERIFY(!window->SpeedButton1->isEnabled());
    QVERIFY(!window->clockDialog());
    printer.answer(); // the first copy: the second is asked for
    QCOMPARE(printer.calls.size(), 2);
    QVERIFY(!window->BTprint->isEnabled());
    QVERIFY(!window->clockDialog());
    QVERIFY(f->messages.isEmpty());
    printer.answer(); // the second: the issue ends
    QVERIFY(window->BTprint->isEnabled());
    QVERIFY(window->SpeedButton1->isEnabled());
    QVERIFY(window->clockDialog() && window->clockDialog()->isVisible());
    QSignalSpy loaded(window.get(), &TFmain::loadEnded);
    window->clockDialog()->reject();
    QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 60000));
    // Both jobs wait, and the operator is told once.
    QCOMPARE(f->messages.size(), 1);
    QCOMPARE(f->messages[0].first, Messages::Kind::Warning);
    QCOMPARE(f->messages[0].second, printer.notice);
}

void TestKalvoWindow::clockClickDuringAnIssueTakesEffect_data() {
    QTest::addColumn<bool>("letGo");
    QTest::addColumn<QString>("issued");
    QTest::newRow("the holder lets go within the wait") << true << QStringLiteral("42");
    QTest::newRow("the holder keeps it past the wait") << false << QStringLiteral("41");
}

void TestKalvoWindow::clockClickDuringAnIssueTakesEffect() {
    QFETCH(bool, letGo);
    QFETCH(QString, issued);
    StationFixture::write(f->iniPath, "[Ticket]\r\nTag=08.03.2024\r\nNr=41\r\n[08.03.2024]\r\nNr=41\r\n");
    StationFixture::write(f->logPath, "08.03.2024 13:00:00 41\r\n");
    const auto window = start();
    // Another program holds the store's lock (a member's write): the issue
    // waits for it, 1.5 s at most here.
    auto held = std::make_unique<FileLock::ExclusiveLock>(f->iniPath + QStringLiteral(".lock"), 0);
    QCOMPARE(held->error(), 0);
    const int lockTimeout = TTicketStore::LockTimeoutMs();
    const auto restore = qScopeGuard([lockTimeout] { TTicketStore::setLockTimeoutForTesting(lockTimeout); });
    TTicketStore::setLockTimeoutForTesting(1500);
    // What the window did, in the order it did it.
    QStringList happened;
    connect(window.get(), &TFmain::issueEnded, this,
            [&] { happened << QStringLiteral("issue ended at ") + window->lnr->text(); });
    connect(window.get(), &TFmain::loadEnded, this,
            [&] { happened << QStringLiteral("loaded ") + window->lnr->text(); });
    QTest::mouseClick(window->BTprint, Qt::LeftButton);
    QVERIFY(!window->BTprint->isEnabled());
    // The clock button, within the wait: the click is taken.
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    QVERIFY(happened.isEmpty());
    QVERIFY(window->core()->issuing());
    QVERIFY(!window->SpeedButton1->isEnabled());
    if (letGo)
        held.reset();
    // "Datum und Uhrzeit" opens once the issue has ended.
    QVERIFY(
        QTest::qWaitFor([&] { return window->clockDialog() && window->clockDialog()->isVisible(); }, 60000));
    held.reset();
    QVERIFY(window->clockDialog()->isModal());
    QCOMPARE(happened, QStringList{QStringLiteral("issue ended at ") + issued});
    if (letGo) {
        QVERIFY(f->errors().isEmpty());
        QCOMPARE(printer.calls.size(), 2);
    } else {
        QCOMPARE(f->errors().size(), 1);
        QVERIFY2(
            f->errors()[0].startsWith(QStringLiteral("In %1 kann nicht geschrieben werden").arg(f->iniPath)),
            qPrintable(f->errors()[0]));
        QVERIFY(printer.calls.isEmpty());
    }
    // Its load runs when it closes, after the issue: it finds the files as
    // the issue left them.
    f->now = f->now.addSecs(60);
    QTest::mouseClick(window->clockDialog()->Button2, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return happened.size() == 2; }, 60000));
    QCOMPARE(happened.last(), QStringLiteral("loaded ") + issued);
    QCOMPARE(window->lzeit->text(), QStringLiteral("Freitag 08.03.2024 14:06:09"));
    QCOMPARE(TTicketStoreCounter(f->iniPath), issued.toInt());
    QVERIFY(window->BTprint->isEnabled());
    QVERIFY(window->SpeedButton1->isEnabled());
}

void TestKalvoWindow::messageLeavesTheNumberInSight() {
    // A real message box this time: it opens beside the station window, so
    // the number just issued stays readable while the operator reads it.
    Messages::resetPresenter();
    printer.failOnCall = 1;
    printer.failure = QStringLiteral("Der Druckdienst ist nicht erreichbar");
    const auto window = start();
    QRect box;
    QString text;
    // The box comes once the worker has written the number and the print
    // has failed: looked for until it is there.
    QTimer look;
    connect(&look, &QTimer::timeout, window.get(), [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* message = qobject_cast<QMessageBox*>(widget); message && message->isVisible()) {
                box = message->frameGeometry();
                text = message->text();
                message->accept();
                look.stop();
            }
        }
    });
    look.start(10);
    press(*window);
    QCOMPARE(text, QStringLiteral("Der Druckdienst ist nicht erreichbar."));
    QVERIFY(box.isValid());
    QVERIFY2(
        !box.intersects(window->frameGeometry()),
        qPrintable(
            QStringLiteral("box %1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    QCOMPARE(window->lnr->text(), QStringLiteral("1"));
}

void TestKalvoWindow::failedLoadIsRetriedBeforeIssuing() {
    const QByteArray before = "[Ticket]\r\nTag=08.03.2024\r\nNr=41\r\n[08.03.2024]\r\nNr=41\r\n";
    StationFixture::write(f->iniPath, before);
    // A folder where the log should be: the load fails at its log step.
    QVERIFY(QDir().mkdir(f->logPath));
    const auto window = start();
    const QString refused =
        QStringLiteral("%1 ist keine gewöhnliche Datei und wird nicht geöffnet.").arg(f->logPath);
    QCOMPARE(f->errors(), QStringList{refused});
    QCOMPARE(window->lnr->text(), QStringLiteral("lnr"));
    QCOMPARE(window->lzeit->text(), QStringLiteral("Freitag 08.03.2024 14:05:09"));

    // The window holds no valid number: no ticket 1 over the day's 41.
    press(*window);
    QCOMPARE(f->errors().size(), 2);
    QCOMPARE(f->errors().last(), refused);
    QCOMPARE(StationFixture::read(f->iniPath), before);
    QVERIFY(printer.calls.isEmpty());
    QVERIFY(window->BTprint->isEnabled());

    QVERIFY(QDir().rmdir(f->logPath));
    press(*window);
    QCOMPARE(window->lnr->text(), QStringLiteral("42"));
    QCOMPARE(TTicketStoreCounter(f->iniPath), 42);
}

void TestKalvoWindow::printerIndexTakenAtLoad() {
    StationFixture::write(f->iniPath, "[Optionen]\r\nDrucker=2\r\n");
    const auto window = start();
    QCOMPARE(window->printerIndex(), 2);
    StationFixture::write(f->iniPath, "[Optionen]\r\nDrucker=0\r\n");
    press(*window);
    QCOMPARE(printer.calls[0].printerIndex, 2);
    reload(*window);
    press(*window);
    QCOMPARE(printer.calls[2].printerIndex, 0);
}

void TestKalvoWindow::errorBoxText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << QStringLiteral("Datei nicht gefunden")
                            << QStringLiteral("Datei nicht gefunden.");
    QTest::newRow("digit") << QStringLiteral("E/A-Fehler 32") << QStringLiteral("E/A-Fehler 32.");
    QTest::newRow("full stop") << QStringLiteral("Fertig.") << QStringLiteral("Fertig.");
    QTest::newRow("exclamation mark") << QStringLiteral("Achtung!") << QStringLiteral("Achtung!");
    QTest::newRow("closing bracket") << QStringLiteral("Fehler (x)") << QStringLiteral("Fehler (x)");
    QTest::newRow("umlaut") << QStringLiteral("gewählt") << QStringLiteral("gewählt.");
    QTest::newRow("empty") << QString() << QString();
}

void TestKalvoWindow::errorBoxText() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    Messages::showError(text);
    QCOMPARE(f->messages.size(), 1);
    QCOMPARE(f->messages[0].first, Messages::Kind::Error);
    QCOMPARE(f->messages[0].second, shown);
    QCOMPARE(f->titles[0], QStringLiteral("garderobe"));
}

void TestKalvoWindow::oneStationPerStore() {
    auto first = std::make_unique<StationLock>(f->iniPath);
    QVERIFY(first->acquired());
    {
        const StationLock second(f->iniPath);
        QVERIFY(!second.acquired());
    }
    // Another store is another station.
    const StationLock elsewhere(f->dir.filePath(QStringLiteral("other/ticket.ini")));
    QVERIFY(elsewhere.acquired());
    first.reset();
    const StationLock afterwards(f->iniPath);
    QVERIFY(afterwards.acquired());
    QVERIFY(!QFile::exists(f->iniPath));
}

void TestKalvoWindow::runningKalvoHoldsTheStore() {
    QProcess kalvo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("Windir"), f->dir.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    kalvo.setProcessEnvironment(environment);
    kalvo.start(QStringLiteral(KALVO_PATH), {});
    QVERIFY(kalvo.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!StationLock(f->iniPath).acquired(), 10000);
    kalvo.kill();
    kalvo.waitForFinished();
    QTRY_VERIFY(StationLock(f->iniPath).acquired());
}

// A script of what a person does: "P:Space" presses the key, "R:Space" lets
// it go, "p:" and "r:" are the same marked as auto-repeat, "click" is the mouse.
void TestKalvoWindow::onePressOneNumber_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("numbers");
    QTest::newRow("Space") << "P:Space R:Space" << 1;
    QTest::newRow("Space twice") << "P:Space R:Space P:Space R:Space" << 2;
    QTest::newRow("Space held, auto-repeat") << "P:Space r:Space p:Space r:Space p:Space R:Space" << 1;
    QTest::newRow("Space held, repeated presses") << "P:Space P:Space P:Space P:Space R:Space" << 1;
    QTest::newRow("Return") << "P:Return R:Return" << 1;
    QTest::newRow("Return three times") << "P:Return R:Return P:Return R:Return P:Return R:Return" << 3;
    QTest::newRow("Return held, auto-repeat") << "P:Return p:Return p:Return p:Return R:Return" << 1;
    QTest::newRow("Return held, repeated presses") << "P:Return P:Return P:Return R:Return" << 1;
    QTest::newRow("keypad Enter") << "P:Enter R:Enter" << 1;
    QTest::newRow("keypad Enter held") << "P:Enter p:Enter P:Enter R:Enter" << 1;
    QTest::newRow("Return held, then Space") << "P:Return P:Return R:Return P:Space R:Space" << 2;
    QTest::newRow("mouse") << "click" << 1;
    QTest::newRow("mouse twice") << "click click" << 2;
    QTest::newRow("other keys") << "P:A R:A P:Escape R:Escape P:Tab R:Tab" << 0;
    // "E:" presses the key on another window (a message box, which closes on
    // the press); the presses that follow are the held key's repeats.
    QTest::newRow("Return held from a message box") << "E:Return P:Return P:Return P:Return R:Return" << 0;
    QTest::newRow("Return held from a message box, auto-repeat")
        << "E:Return p:Return p:Return R:Return" << 0;
    QTest::newRow("Space held from a message box") << "E:Space P:Space P:Space R:Space" << 0;
    QTest::newRow("Return held from a message box, then pressed")
        << "E:Return P:Return R:Return P:Return R:Return" << 1;
}

void TestKalvoWindow::onePressOneNumber() {
    QFETCH(QString, script);
    QFETCH(int, numbers);
    const auto window = start();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QVERIFY(window->BTprint->hasFocus());
    QWidget elsewhere; // another window of the program
    const QMap<QString, int> keys{
        {QStringLiteral("Space"), Qt::Key_Space},   {QStringLiteral("Return"), Qt::Key_Return},
        {QStringLiteral("Enter"), Qt::Key_Enter},   {QStringLiteral("A"), Qt::Key_A},
        {QStringLiteral("Escape"), Qt::Key_Escape}, {QStringLiteral("Tab"), Qt::Key_Tab}};
    for (const QString& step : script.split(QLatin1Char(' '))) {
        // A person's next key comes after the issue of the last has ended
        // (the button is disabled meanwhile, and lets nothing in).
        QVERIFY(QTest::qWaitFor([&] { return window->BTprint->isEnabled(); }, 60000));
        if (step == QLatin1String("click")) {
            QTest::mouseClick(window->BTprint, Qt::LeftButton);
            continue;
        }
        const int key = keys.value(step.mid(2));
        if (step[0] == QLatin1Char('E')) {
            QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier,
                            key == Qt::Key_Space ? QStringLiteral(" ") : QString());
            QSpontaneKeyEvent::setSpontaneous(&event);
            QApplication::sendEvent(&elsewhere, &event);
            continue;
        }
        const bool press = step[0].toLower() == QLatin1Char('p');
        const bool autoRepeat = step[0].isLower();
        const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ")
                             : key == Qt::Key_A   ? QStringLiteral("a")
                                                  : QString();
        // Delivered as the system delivers keys: to the widget with the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, text, autoRepeat);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::sendEvent(target, &event);
    }
    QVERIFY(QTest::qWaitFor([&] { return window->BTprint->isEnabled(); }, 60000));
    QCOMPARE(window->currentNr(), numbers);
    QCOMPARE(printer.calls.size(), 2 * numbers);
    QCOMPARE(StationFixture::read(f->logPath).count("\r\n"), numbers);
    QVERIFY(window->BTprint->isEnabled());
}

void TestKalvoWindow::numberPaintedBeforePrinting() {
    StationFixture::write(f->iniPath, "[Ticket]\r\nTag=08.03.2024\r\nNr=7\r\n");
    const auto window = start();
    // What lnr shows each time it is painted.
    QStringList painted;
    struct PaintWatch : QObject {
        QLabel* label;
        QStringList* texts;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                texts->append(label->text());
            return false;
        }
    } watch;
    watch.label = window->lnr;
    watch.texts = &painted;
    window->lnr->installEventFilter(&watch);
    QStringList paintedWhenPrinting;
    QList<bool> clockEnabledWhenPrinting;
    printer.duringPrint = [&] {
        paintedWhenPrinting.append(painted.value(painted.size() - 1));
        clockEnabledWhenPrinting.append(window->SpeedButton1->isEnabled());
    };
    press(*window);
    window->lnr->removeEventFilter(&watch);
    QCOMPARE(paintedWhenPrinting, (QStringList{QStringLiteral("8"), QStringLiteral("8")}));
    // The clock button takes a click meanwhile (its dialog follows the issue).
    QCOMPARE(clockEnabledWhenPrinting, (QList<bool>{true, true}));
    QVERIFY(window->SpeedButton1->isEnabled());
}

void TestKalvoWindow::stationLockTakenBeforeIssuing() {
    // A Kalvo that did not get the station at its start (its folder was not
    // there yet: a disk mounted late) takes it before it issues.
    const QString late = f->dir.filePath(QStringLiteral("late"));
    const QString iniPath = late + QStringLiteral("/ticket.ini");
    qputenv("Windir", QFile::encodeName(late));
    const auto window = start();
    QVERIFY(!window->stationHeldElsewhere());
    QVERIFY(QDir().mkdir(late));
    StationFixture::write(iniPath, "[Ticket]\r\nTag=08.03.2024\r\nNr=12\r\n[08.03.2024]\r\nNr=12\r\n");

    // Another Kalvo holds the station now and issues 13.
    auto other = std::make_unique<StationLock>(iniPath);
    QVERIFY(other->held());
    TTicketStore(iniPath).WriteIssue(QStringLiteral("08.03.2024"), 13);
    press(*window);
    // Who holds it, as the system shows it: here this very process.
    QFile comm(QStringLiteral("/proc/self/comm"));
    QVERIFY(comm.open(QIODevice::ReadOnly));
    const QString program = QString::fromLocal8Bit(comm.readAll().trimmed());
    // Not Kalvo: the holder is named, and not called Kalvo.
    QCOMPARE(
        f->errors(),
        QStringList{QStringLiteral("Der Ordner %1 der Garderobe ist von einem anderen Programm belegt "
                                   "(Prozess %2 „%3“ des Kontos root); Kalvo gibt erst Nummern aus, wenn "
                                   "es ihn freigibt.")
                        .arg(late)
                        .arg(QCoreApplication::applicationPid())
                        .arg(program)});
    QCOMPARE(TTicketStoreCounter(iniPath), 13);
    QVERIFY(printer.calls.isEmpty());
    QCOMPARE(StationFixture::read(f->logPath), QByteArray());
    QVERIFY(window->BTprint->isEnabled());

    // The other one has ended: this Kalvo takes over and counts on from 13.
    other.reset();
    press(*window);
    QCOMPARE(f->errors().size(), 1);
    QCOMPARE(window->lnr->text(), QStringLiteral("14"));
    QCOMPARE(TTicketStoreCounter(iniPath), 14);
    QVERIFY(!StationLock(iniPath).acquired());
}

void TestKalvoWindow::kalvoStartedInReadOnlyFolder() {
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is missing (util-linux)");
    // The stations run on the real clock, as root without the right to
    // ignore file modes, as an operator's account would.
    StationFixture::write(f->iniPath, "[Ticket]\r\nTag=" + RegionalDate(QDate::currentDate()).toLatin1() +
                                          "\r\nNr=13\r\n");
    // A folder it may read but not write: the station is held all the same
    // (holding the folder needs no write right), and a second Kalvo is refused.
    QVERIFY(::chmod(QFile::encodeName(f->dir.path()).constData(), 0555) == 0);
    StationProcess first;
    QVERIFY(first.start(f->dir.path(), QDateTime(), false, withoutFileRights()));
    StationProcess second;
    QVERIFY(!second.start(f->dir.path(), QDateTime(), false, withoutFileRights()));
    QCOMPARE(second.lastAnswer(), QByteArray("busy"));
    // The holder is Kalvo, and named as such.
    QCOMPARE(
        second.next(),
        QStringLiteral("said Kalvo ist an dieser Garderobe bereits geöffnet: Der Ordner %1 ist von einem "
                       "anderen Programm belegt (Prozess %2 „kalvo“ des Kontos root)")
            .arg(f->dir.path())
            .arg(first.processId())
            .toUtf8());

    // The first cannot make its log there: it issues nothing, and says so:
    // who owns the folder, its mode, and the account refused.
    QCOMPARE(first.press(),
             QStringLiteral(
                 "error Dateizugriff verweigert: Der Ordner %1 gehört dem Konto root und der Gruppe root "
                 "und hat die Rechte r-xr-xr-x (0555); das Konto root darf ihn nicht ändern.")
                 .arg(f->dir.path())
                 .toUtf8());
    QVERIFY(!QFile::exists(f->dir.filePath(QStringLiteral("data.sys"))));
    QVERIFY(::chmod(QFile::encodeName(f->dir.path()).constData(), 0777) == 0);
    QCOMPARE(first.press(), QByteArray("issued 14"));
    first.kill();
    QCOMPARE(TTicketStoreCounter(f->iniPath), 14);
}

void TestKalvoWindow::issueWaitsForALogReader_data() {
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("logged");
    // The overview reads the whole log at every change of the period; a
    // log of millions of lines takes under a second.
    QTest::newRow("a reader of 1.5 s: the issue waits for it") << 1500 << true;
    QTest::newRow("a reader that holds on: refused as before") << 60000 << false;
}

void TestKalvoWindow::issueWaitsForALogReader() {
    QFETCH(int, holdMs);
    QFETCH(bool, logged);
    StationFixture::write(f->logPath, QByteArray());
    QProcess reader;
    reader.start(QStringLiteral(STORETOOL_PATH),
                 {QStringLiteral("hold-shared"), f->logPath, QString::number(holdMs)});
    QVERIFY(reader.waitForStarted());
    while (!reader.canReadLine())
        QVERIFY(reader.waitForReadyRead(60000));
    QCOMPARE(reader.readLine().trimmed(), QByteArray("locked"));
    const qint64 readerPid = reader.processId();

    // A real Kalvo, issuing while the reader holds the log. A reader that
    // holds on is waited out: 2.5 s here, more than the 1.5 s reader.
    StationProcess kalvo;
    kalvo.setEnvironment(QStringLiteral("KALVOHOST_WAIT_MS"), QStringLiteral("2500"));
    QVERIFY(kalvo.start(f->dir.path(), QDateTime()));
    const QByteArray answered = kalvo.press();
    kalvo.kill();
    reader.kill();
    reader.waitForFinished();
    const QByteArray log = StationFixture::read(f->logPath);
    if (logged) {
        QCOMPARE(answered, QByteArray("issued 1"));
        QVERIFY2(log.endsWith(" 1\r\n") && log.count('\n') == 1, log.constData());
    } else {
        QCOMPARE(answered,
                 QStringLiteral("error E/A-Fehler 32: Die Datei %1 ist von einem anderen Programm gesperrt "
                                "(Prozess %2 „storetool“ des Kontos root)")
                     .arg(f->logPath)
                     .arg(readerPid)
                     .toUtf8());
        QCOMPARE(log, QByteArray());
    }
    // The store follows its log: counted where the line was written, and
    // not where it was refused (the number is not used up).
    QCOMPARE(TTicketStoreCounter(f->iniPath), answered == "issued 1" ? 1 : 0);
}

void TestKalvoWindow::storeBehindLog_data() {
    QTest::addColumn<QByteArray>("store"); // empty: no ticket.ini
    QTest::addColumn<bool>("yesterdayRestored");
    QTest::addColumn<int>("stored"); // today's number the store holds
    QTest::addColumn<QString>("said");
    // Bytes of no text at all, NULs and line ends among them: a store
    // overwritten by something else.
    QByteArray garbage(600, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919) % 251);
    // Older than the log: told that the count was not up to date.
    const QString outOfDate =
        QStringLiteral("Der gespeicherte Zählerstand war nicht mehr aktuell: Heute wurden "
                       "schon die Nummern bis 17 ausgegeben. Die nächste Nummer ist 18.");
    QTest::newRow("store missing") << QByteArray() << true << 0 << outOfDate;
    QTest::newRow("600 bytes of garbage") << garbage << true << 0 << outOfDate;
    QTest::newRow("hand edit Nr=1O") << QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=1O\r\n") << true << 0
                                     << outOfDate;
    QTest::newRow("backup of the morning")
        << QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=5\r\n[08.03.2024]\r\nNr=5\r\n") << true << 5
        << outOfDate;
    QTest::newRow("backup of yesterday")
        << QByteArray("[Ticket]\r\nTag=07.03.2024\r\nNr=80\r\n[07.03.2024]\r\nNr=80\r\n") << false << 0
        << outOfDate;
    // The power went after the log's line of 17, before its store: the
    // operator is told in words what happened.
    QTest::newRow("power cut in the middle of an issue")
        << QByteArray(
               "[Ticket]\r\nTag=08.03.2024\r\nNr=16\r\n[07.03.2024]\r\nNr=80\r\n[08.03.2024]\r\nNr=16\r\n")
        << false << 16
        << QStringLiteral(
               "Die letzte Ausgabe wurde unterbrochen (Stromausfall oder Absturz): Die Nummer 17 war "
               "schon ausgegeben. Die nächste Nummer ist 18.");
}

void TestKalvoWindow::windowAnswersWhileDayCountsWaitForTheLock() {
    // Yesterday's count lags behind the log, and another station holds the
    // store's lock as this Kalvo starts.
    StationFixture::write(f->iniPath, "[07.03.2024]\r\nNr=5\r\n");
    QByteArray log;
    for (int number = 1; number <= 80; ++number)
        log += "07.03.2024 18:00:00 " + QByteArray::number(number) + "\r\n";
    StationFixture::write(f->logPath, log);
    auto held = std::make_unique<FileLock::ExclusiveLock>(f->iniPath + QStringLiteral(".lock"), 0);
    QCOMPARE(held->error(), 0);
    TFmain window;
    window.setAusdruck(&printer);
    window.show();
    QVERIFY(QTest::qWaitFor([&] { return !window.loading(); }, 60000));
    QVERIFY(window.restoringDayCounts());
    // The window thread goes on while the count waits for the lock.
    WindowThreadTicks ticks([&window] { return window.restoringDayCounts(); });
    QVERIFY(ticks.ranOn());
    QVERIFY(window.restoringDayCounts());
    held.reset();
    QVERIFY(QTest::qWaitFor([&] { return !window.restoringDayCounts(); }, 60000));
    QCOMPARE(TTicketStore(f->iniPath).ReadDayCount(QStringLiteral("07.03.2024")), 80);
    QCOMPARE(f->messages.size(), 1);
    QCOMPARE(f->messages[0].first, Messages::Kind::Warning);
}

void TestKalvoWindow::storeBehindLog() {
    QFETCH(QByteArray, store);
    QFETCH(bool, yesterdayRestored);
    QFETCH(int, stored);
    QFETCH(QString, said);
    if (!store.isEmpty())
        StationFixture::write(f->iniPath, store);
    QByteArray log;
    for (int number = 1; number <= 80; ++number)
        log += "07.03.2024 18:00:00 " + QByteArray::number(number) + "\r\n";
    for (int number = 1; number <= 17; ++number)
        log += "08.03.2024 13:00:00 " + QByteArray::number(number) + "\r\n";
    StationFixture::write(f->logPath, log);

    auto window = start();
    // Today's 17 numbers are out: the next one is 18, not one of them again.
    QCOMPARE(window->lnr->text(), QStringLiteral("17"));
    QCOMPARE(f->messages.value(0).first, Messages::Kind::Warning);
    // The files, and what each holds, in the line under it.
    QCOMPARE(f->messages.value(0).second,
             said + QStringLiteral("\nDer Zählerstand in %1 stand auf %2, das Protokoll %3 nennt 17.")
                        .arg(f->iniPath)
                        .arg(stored)
                        .arg(f->logPath));
    // The days' counts the log witnesses are back in the store, for the listing.
    const int told = yesterdayRestored ? 2 : 1;
    QCOMPARE(f->messages.size(), told);
    if (yesterdayRestored)
        QCOMPARE(
            f->messages.value(1).second,
            QStringLiteral("Die Tageszahlen in %1 lagen hinter dem Protokoll %2 zurück und wurden aus ihm "
                           "ergänzt: 07.03.2024 (80).")
                .arg(f->iniPath, f->logPath));
    QCOMPARE(TTicketStore(f->iniPath).ReadDayCount(QStringLiteral("07.03.2024")), 80);
    QCOMPARE(TTicketStore(f->iniPath).ReadDayCount(QStringLiteral("08.03.2024")), 17);
    // Told once: a load before the next issue finds the same and says nothing.
    reload(*window);
    QCOMPARE(f->messages.size(), told);
    press(*window);
    QCOMPARE(window->lnr->text(), QStringLiteral("18"));
    QCOMPARE(TTicketStore(f->iniPath).ReadDayCount(QStringLiteral("08.03.2024")), 18);
    QVERIFY(StationFixture::read(f->logPath).endsWith("08.03.2024 14:05:09 18\r\n"));
    window.reset();
    window = start();
    QCOMPARE(window->lnr->text(), QStringLiteral("18"));
    QCOMPARE(f->messages.size(), told);
}

void TestKalvoWindow::restartMessageOverTheShownWindow() {
    // After a power cut in the middle of an issue: 61 is logged, the store
    // still says 60. Real boxes this time: the station window comes up with
    // its number, and the message opens over it instead of keeping it hidden
    // until OK.
    Messages::resetPresenter();
    StationFixture::write(f->iniPath, "[Ticket]\r\nTag=08.03.2024\r\nNr=60\r\n[08.03.2024]\r\nNr=60\r\n");
    QByteArray log;
    for (int number = 1; number <= 61; ++number)
        log += "08.03.2024 13:00:00 " + QByteArray::number(number) + "\r\n";
    StationFixture::write(f->logPath, log);
    // Looks for the box from the moment the window is made: a box that
    // held the window's start up is found, and answered, all the same.
    QPointer<QMessageBox> box;
    bool found = false;
    bool windowOnScreen = false;
    QTimer look;
    connect(&look, &QTimer::timeout, this, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* message = qobject_cast<QMessageBox*>(widget);
                message && message->isVisible() && !found) {
                found = true;
                box = message;
                const auto* window = QApplication::activeModalWidget() == message
                                         ? qobject_cast<TFmain*>(message->parentWidget())
                                         : nullptr;
                windowOnScreen = window && window->isVisible();
                if (!windowOnScreen)
                    message->accept(); // it held the start up: let it go on
            }
        }
    });
    look.start(10);
    TFmain window;
    window.setAusdruck(&printer);
    // As the program start shows it: once its first load has answered.
    window.showOnceLoaded();
    QVERIFY(QTest::qWaitFor([&] { return window.isVisible(); }, 60000));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(found, 60000);
    look.stop();
    QVERIFY2(windowOnScreen, "the message kept the station window from showing");
    QVERIFY(box);
    QCOMPARE(window.lnr->text(), QStringLiteral("61"));
    QCOMPARE(box->text(),
             QStringLiteral("Die letzte Ausgabe wurde unterbrochen (Stromausfall oder Absturz): Die "
                            "Nummer 61 war schon ausgegeben. Die nächste Nummer ist 62."));
    QCOMPARE(box->informativeText(),
             QStringLiteral("Der Zählerstand in %1 stand auf 60, das Protokoll %2 nennt 61.")
                 .arg(f->iniPath, f->logPath));
    QCOMPARE(box->windowTitle(), QStringLiteral("garderobe"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    // Over the window: it waits for OK, and the number stays in sight.
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QVERIFY(!box->geometry().intersects(window.geometry()));
    // OK with the keyboard; the keyboard is back on "Nächste Nr".
    QTest::keyClick(box, Qt::Key_Return);
    QTRY_VERIFY(!box || !box->isVisible());
    QTRY_VERIFY(window.BTprint->hasFocus());
    press(window);
    QCOMPARE(window.lnr->text(), QStringLiteral("62"));
}

void TestKalvoWindow::notARegularFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("loads");
    QTest::newRow("FIFO at ticket.ini") << "ticket.ini"
                                        << "fifo" << false;
    QTest::newRow("FIFO at data.sys") << "data.sys"
                                      << "fifo" << false;
    QTest::newRow("device at ticket.ini") << "ticket.ini"
                                          << "device" << false;
    QTest::newRow("folder at ticket.ini") << "ticket.ini"
                                          << "folder" << false;
    QTest::newRow("FIFO at the write lock") << "ticket.ini.lock"
                                            << "fifo" << true;
}

void TestKalvoWindow::notARegularFile() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, loads);
    const QString path = f->dir.filePath(name);
    const QByteArray encoded = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(encoded.constData(), 0666), 0);
    else if (kind == QLatin1String("device"))
        QCOMPARE(::mknod(encoded.constData(), S_IFCHR | 0666, makedev(1, 3)), 0); // as /dev/null
    else
        QVERIFY(QDir().mkdir(path));
    const QString refused =
        QStringLiteral("%1 ist keine gewöhnliche Datei und wird nicht geöffnet").arg(path);

    // Nothing waits on it: the window opens and says what is wrong.
    const auto window = start();
    if (!loads) {
        QCOMPARE(f->errors(), QStringList{refused + QLatin1Char('.')});
        QCOMPARE(window->lnr->text(), QStringLiteral("lnr"));
    } else {
        QVERIFY(f->errors().isEmpty());
        QCOMPARE(window->lnr->text(), QStringLiteral("0"));
    }
    press(*window);
    QVERIFY2(f->errors().size() == (loads ? 1 : 2), qPrintable(f->errors().join(QLatin1Char('|'))));
    QVERIFY2(f->errors().last().contains(refused), qPrintable(f->errors().last()));
    // No number was given out.
    QVERIFY(printer.calls.isEmpty());
    if (name != QLatin1String("data.sys"))
        QCOMPARE(StationFixture::read(f->logPath), QByteArray());
    if (name != QLatin1String("ticket.ini"))
        QCOMPARE(TTicketStoreCounter(f->iniPath), 0);
    struct stat after {};
    QCOMPARE(::lstat(encoded.constData(), &after), 0);
    QVERIFY(!S_ISREG(after.st_mode));
}

void TestKalvoWindow::plantedStoreLink() {
    // The station folder is shared (writable for the group); another account
    // (uid 65533) put a link at ticket.ini to a file of this account.
    const QByteArray folder = QFile::encodeName(f->dir.path());
    QCOMPARE(::chmod(folder.constData(), 02775), 0);
    QTemporaryDir home;
    const QString victim = home.filePath(QStringLiteral(".bashrc"));
    const QByteArray victimBytes = "alias ll='ls -l'\n";
    StationFixture::write(victim, victimBytes);
    QVERIFY(QFile::link(victim, f->iniPath));
    QCOMPARE(::lchown(QFile::encodeName(f->iniPath).constData(), 65533, 65533), 0);

    const auto window = start();
    const QString refused =
        QStringLiteral(
            "%1 ist ein Verweis, den ein anderes Benutzerkonto angelegt hat; er wird nicht verfolgt")
            .arg(f->iniPath);
    QCOMPARE(f->errors(), QStringList{refused + QLatin1Char('.')});
    press(*window);
    QCOMPARE(f->errors().size(), 2);
    QVERIFY2(f->errors().last().contains(refused), qPrintable(f->errors().last()));
    QVERIFY(printer.calls.isEmpty());
    QCOMPARE(StationFixture::read(f->logPath), QByteArray());
    // The other account's file is as it was, and nothing appeared beside it.
    QCOMPARE(StationFixture::read(victim), victimBytes);
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral(".bashrc")});

    // The same link made by root is followed, as for a store on another disk.
    QCOMPARE(::lchown(QFile::encodeName(f->iniPath).constData(), 0, 0), 0);
    press(*window);
    QCOMPARE(f->errors().size(), 2);
    QCOMPARE(window->lnr->text(), QStringLiteral("1"));
    QCOMPARE(TTicketStore(victim).ReadCounter(), 1);
}

void TestKalvoWindow::largestNumber() {
    const QByteArray before =
        "[Ticket]\r\nTag=08.03.2024\r\nNr=2147483647\r\n[08.03.2024]\r\nNr=2147483647\r\n";
    StationFixture::write(f->iniPath, before);
    const auto window = start();
    QCOMPARE(window->lnr->text(), QStringLiteral("2147483647"));
    press(*window);
    QCOMPARE(f->errors(),
             QStringList{QStringLiteral("Für den 08.03.2024 ist die höchste Nummer (2147483647) schon "
                                        "ausgegeben. Es kann heute keine weitere Nummer ausgegeben "
                                        "werden; die Nummer bleibt, wie sie ist.")});
    QCOMPARE(window->lnr->text(), QStringLiteral("2147483647"));
    QCOMPARE(StationFixture::read(f->iniPath), before);
    QCOMPARE(StationFixture::read(f->logPath), QByteArray());
    QVERIFY(printer.calls.isEmpty());
    QVERIFY(window->BTprint->isEnabled());
}

void TestKalvoWindow::windowAnswersWhileTheLogIsHeld() {
    // Ostrim's overview holds the log for a while: the issue's append waits
    // for it, and meanwhile the window paints and answers (its buttons wait).
    StationFixture::write(f->logPath, QByteArray());
    QProcess reader;
    reader.start(QStringLiteral(STORETOOL_PATH),
                 {QStringLiteral("hold-shared"), f->logPath, QStringLiteral("1500")});
    QVERIFY(reader.waitForStarted());
    while (!reader.canReadLine())
        QVERIFY(reader.waitForReadyRead(60000));
    QCOMPARE(reader.readLine().trimmed(), QByteArray("locked"));
    const auto window = start();
    QSignalSpy ended(window.get(), &TFmain::issueEnded);
    WindowThreadTicks ticks([&ended] { return ended.isEmpty(); });
    QTest::mouseClick(window->BTprint, Qt::LeftButton);
    QVERIFY(ended.isEmpty());
    QVERIFY(!window->BTprint->isEnabled());
    QVERIFY(ended.wait(60000));
    // The window thread ran while the append waited: a timer of 10 ms came
    // many times before the issue ended.
    QVERIFY2(ticks.count() >= 10, qPrintable(QString::number(ticks.count())));
    QCOMPARE(window->lnr->text(), QStringLiteral("1"));
    QCOMPARE(StationFixture::read(f->logPath), QByteArray("08.03.2024 14:05:09 1\r\n"));
    reader.waitForFinished(60000);
}

QTEST_MAIN(TestKalvoWindow)
#include "tst_kalvo_window.moc"
