// The ticket printout on the test CUPS server, read back from the PDFs that
// the cups-pdf queues write.
#include "Bericht.h"
#include "Main.h"
#include "PdfFacts.h"
#include "PrintProgress.h"
#include "PrintService.h"
#include "PrintWait.h"
#include "StationFixture.h"
#include "TestCups.h"
#include "TestFiles.h"
#include "TicketLayout.h"
#include "TicketStore.h"
#include "UiFonts.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>

namespace {
// The names sort in this order, so the printer indexes 0, 1 and 2 stand for a, b and c. In init
// the middle one becomes the default.
const QString QueueA = QStringLiteral("garderobe-test-a");
const QString QueueB = QStringLiteral("garderobe-test-b");
const QString QueueC = QStringLiteral("garderobe-test-c");

// Shows the station window printing on `ausdruck`, presses "Nächste Nr" and
// waits until the issue has ended.
bool pressNextNr(TFmain& window, TAusdruck& ausdruck) {
    window.setAusdruck(&ausdruck);
    window.show();
    // If the window does not appear, the button is not pressed and the caller's QVERIFY fails. A
    // second call with a window already on screen works too, as show changes nothing then.
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    return pressAndWaitForIssue(window);
}

bool progressWindowLeft() {
    // The list holds hidden windows as well, so a progress window that was merely hidden still
    // counts as left.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("PrintProgress"))
            return true;
    }
    return false;
}
} // namespace

class TestTicketPrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { f.reset(); }
    void cleanupTestCase();

    void issuePrintsTwoExactTickets_data();
    void issuePrintsTwoExactTickets();
    void progressWindowDuringJob();
    void indexSelectsInstalledPrinter();
    void indexOutOfRange_data();
    void indexOutOfRange();
    void noDefaultPrinter_data();
    void noDefaultPrinter();
    void noPrinterAtAll();
    void refusedJobIsReported();
    void serverDown();
    void stalledPrintService_data();
    void stalledPrintService();
    void stoppedQueueIsReported();
    void printerOutOfPaper();
    void labelPrinterPaperTooSmall();

private:
    // Made anew by init before each test and each data row and dropped by cleanup, so no counter,
    // log line or message carries over to the next one.
    std::unique_ptr<StationFixture> f;
};

void TestTicketPrint::initTestCase() {
    if (!TestCups::available())
        QSKIP(qPrintable(TestCups::skipReason()));
    InstallFontSubstitutes();
    // A busy machine may keep a load on the local disk waiting longer than
    // the second after which a station says that its folder cannot be reached.
    KalvoCore::setSilenceLimitForTesting(600000);
}

void TestTicketPrint::init() {
    f = std::make_unique<StationFixture>();
    // With the default in the middle, a test can tell the default printer from the first of the
    // list, and a printer chosen by index from the default.
    QVERIFY(TestCups::prepareQueues({QueueA, QueueB, QueueC}, QueueB));
}

void TestTicketPrint::cleanupTestCase() {
    // A skip in initTestCase keeps the tests from running, but this function is called all the
    // same, so it has to ask again whether there is a server.
    if (TestCups::available())
        TestCups::removeAllQueues();
}

void TestTicketPrint::issuePrintsTwoExactTickets_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("1") << 1;
    QTest::newRow("105") << 105;
}

void TestTicketPrint::issuePrintsTwoExactTickets() {
    QFETCH(int, number);
    // The store is set one number back, on the day the tickets are to show: for 105 it holds
    // Nr=104, and the press makes 105 of it. With another day as Tag the count would start again
    // at 1.
    StationFixture::write(
        f->iniPath, QStringLiteral("[Ticket]\r\nTag=08.03.2024\r\nNr=%1\r\n").arg(number - 1).toLatin1());
    // Declared before the window and so destroyed after it: the window is given its address and
    // must not outlive it.
    TAusdruck ausdruck;
    TFmain window;
    QVERIFY(pressNextNr(window, ausdruck));
    QVERIFY2(f->messages.isEmpty(), qPrintable(f->errors().join(QLatin1Char('\n'))));
    QCOMPARE(TTicketStore(f->iniPath).ReadCounter(), number);

    // One press gives two jobs and so two files, both in the default queue; the other two queues
    // have to stay empty.
    const QStringList files = TestCups::waitForJobFiles(QueueB, 2);
    QCOMPARE(files.size(), 2);
    QVERIFY(TestCups::jobFiles(QueueA).isEmpty());
    QVERIFY(TestCups::jobFiles(QueueC).isEmpty());
    const QMap<int, QString> names = TestCups::jobNames();
    for (const QString& file : files) {
        const PdfFacts pdf = readPdf(file);
        QCOMPARE(pdf.pages, 1);
        const double side = 80.0 / MmPerPt;
        // The side is 80 mm in points, about 226.8; one point of tolerance is roughly a third of a
        // millimetre.
        QVERIFY2(
            qAbs(pdf.pageSizePt.width() - side) <= 1.0 && qAbs(pdf.pageSizePt.height() - side) <= 1.0,
            qPrintable(
                QStringLiteral("page %1 x %2 pt").arg(pdf.pageSizePt.width()).arg(pdf.pageSizePt.height())));

        const QString problem =
            TicketLayout::problem(file, QStringLiteral("08.03.2024"), QString::number(number));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const int job = TestCups::jobIdOfFile(file);
        // Asked before the name is compared: for a job that is not in the map, value would return
        // an empty string too, and the check of the empty title would pass for nothing.
        QVERIFY(names.contains(job));
        QCOMPARE(names.value(job), QString());
    }
}

void TestTicketPrint::progressWindowDuringJob() {
    TAusdruck ausdruck;
    QString seenTitle;
    bool seenVisible = false;
    bool seenOnTop = false;
    bool seenEmpty = false;
    // The slot runs while the signal is being emitted, in the middle of the print. Afterwards the
    // window is gone, so what it looked like has to be noted here and compared later.
    connect(&ausdruck, &TAusdruck::progressShown, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* progress = qobject_cast<TPrintProgress*>(widget)) {
                seenTitle = progress->windowTitle();
                seenVisible = progress->isVisible();
                seenOnTop = progress->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                // When it first appears the window has made no progress yet: the bar stands at 0
                // and the text is empty.
                seenEmpty = progress->bar->value() == 0 && progress->text->text().isEmpty();
                // "Cancel" does not withdraw the ticket.
                QTest::mouseClick(progress->cancel, Qt::LeftButton);
            }
        }
    });
    const PrintOutcome outcome = printTicketAndWait(ausdruck, 3, -1);
    QVERIFY2(!outcome.failed(), qPrintable(outcome.error));
    QCOMPARE(seenTitle, QStringLiteral("Printing progress"));
    QVERIFY(seenVisible);
    QVERIFY(seenOnTop);
    QVERIFY(seenEmpty);
    QVERIFY(!progressWindowLeft());
    // The file arrives although Cancel was clicked while the job was on its way.
    QCOMPARE(TestCups::waitForJobFiles(QueueB, 1).size(), 1);
}

void TestTicketPrint::indexSelectsInstalledPrinter() {
    TAusdruck ausdruck;
    // Qt lists the queues by name: a, b, c.
    QVERIFY(!printTicketAndWait(ausdruck, 7, 2).failed());
    const QStringList files = TestCups::waitForJobFiles(QueueC, 1);
    QCOMPARE(files.size(), 1);
    QVERIFY(readPdf(files[0]).line(QStringLiteral("7")));
    // Index 0 is the first printer of the list and does not mean the default. The default queue b
    // gets nothing from either print.
    QVERIFY(!printTicketAndWait(ausdruck, 8, 0).failed());
    QCOMPARE(TestCups::waitForJobFiles(QueueA, 1).size(), 1);
    QVERIFY(TestCups::jobFiles(QueueB).isEmpty());
}

// With three queues 0 to 2 are valid and -1 stands for the default, so 3 and -2 are the nearest
// values outside on either side.
void TestTicketPrint::indexOutOfRange_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("3 of 3 printers") << 3;
    QTest::newRow("-2") << -2;
}

void TestTicketPrint::indexOutOfRange() {
    QFETCH(int, index);
    StationFixture::write(f->iniPath, QStringLiteral("[Optionen]\r\nDrucker=%1\r\n").arg(index).toLatin1());
    // Compared as a difference, so jobs that earlier tests left in the server's list do not
    // matter.
    const int jobsBefore = TestCups::jobNames().size();
    TAusdruck ausdruck;
    TFmain window;
    QVERIFY(pressNextNr(window, ausdruck));
    QCOMPARE(f->errors(), QStringList{QStringLiteral("Druckerindex außerhalb des zulässigen Bereichs.")});
    QCOMPARE(TestCups::jobNames().size(), jobsBefore);
    QVERIFY(!progressWindowLeft());
    // Stored, logged and shown all the same.
    QCOMPARE(TTicketStore(f->iniPath).ReadCounter(), 1);
    QCOMPARE(StationFixture::read(f->logPath), QByteArray("08.03.2024 14:05:09 1\r\n"));
    QCOMPARE(window.lnr->text(), QStringLiteral("1"));
}

// The missing default is reported whatever the index says: for -1, which needs it, for 0, which
// names an installed printer, and for 7, which would be out of range. That check therefore comes
// before the one of the range.
void TestTicketPrint::noDefaultPrinter_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("-1") << -1;
    QTest::newRow("0") << 0;
    QTest::newRow("7") << 7;
}

void TestTicketPrint::noDefaultPrinter() {
    QFETCH(int, index);
    TestCups::clearDefault();
    QVERIFY(TestCups::defaultQueue().isEmpty());
    const int jobsBefore = TestCups::jobNames().size();
    TAusdruck ausdruck;
    // The outcome's text has no full stop at its end; the window adds one when it shows an error,
    // as stalledPrintService expects.
    QCOMPARE(printTicketAndWait(ausdruck, 1, index).error,
             QStringLiteral("Zur Zeit ist kein Standarddrucker gewählt"));
    QCOMPARE(TestCups::jobNames().size(), jobsBefore);
    QVERIFY(!progressWindowLeft());
}

void TestTicketPrint::noPrinterAtAll() {
    TestCups::removeAllQueues();
    const int jobsBefore = TestCups::jobNames().size();
    TAusdruck ausdruck;
    TFmain window;
    QVERIFY(pressNextNr(window, ausdruck));
    // Without any printer the issue goes through silently, unlike the case with printers but no
    // default, which is an error. The number is still stored and logged.
    QVERIFY(f->messages.isEmpty());
    QCOMPARE(TestCups::jobNames().size(), jobsBefore);
    QCOMPARE(TTicketStore(f->iniPath).ReadCounter(), 1);
    QCOMPARE(StationFixture::read(f->logPath), QByteArray("08.03.2024 14:05:09 1\r\n"));
    QVERIFY(!progressWindowLeft());
}

void TestTicketPrint::refusedJobIsReported() {
    // A queue that rejects still exists and is still the default, so the print gets as far as
    // handing over the job.
    TestCups::run(QStringLiteral("cupsreject"), {QueueB});
    TAusdruck ausdruck;
    const QString error = printTicketAndWait(ausdruck, 1, -1).error;
    // Only the start is compared, up to the printer's name; the text may go on after it.
    QVERIFY2(error.startsWith(QStringLiteral("Der Druckauftrag wurde von %1 nicht angenommen").arg(QueueB)),
             qPrintable(error));
    QVERIFY(!progressWindowLeft());
    TestCups::run(QStringLiteral("cupsaccept"), {QueueB});
}

void TestTicketPrint::serverDown() {
    const QByteArray server = qgetenv("CUPS_SERVER");
    // Each print worker reads the variable anew.
    qputenv("CUPS_SERVER", "/nonexistent/garderobe/cups.sock");
    TAusdruck ausdruck;
    const QString error = printTicketAndWait(ausdruck, 1, -1).error;
    qputenv("CUPS_SERVER", server);
    QCOMPARE(error,
             QStringLiteral("Der Druckdienst ist nicht erreichbar: Unter /nonexistent/garderobe/cups.sock "
                            "läuft kein Druckdienst: Die Verbindung wurde abgelehnt"));
}

namespace {
// Prints through the real report, and stops the print server just before the
// chosen copy: a print service that hangs in the middle of an issue.
class StallingPrinter : public TicketPrinter {
public:
    // Keeps a reference to the real report, which has to outlive this object. Copies are counted
    // from 1, so 2 lets the first one through.
    StallingPrinter(TAusdruck& real, int stallBeforeCopy)
        : m_real(real)
        , m_stallBeforeCopy(stallBeforeCopy) {}
    // A failing check leaves the test early; the destructor then wakes the server, which would
    // otherwise stay frozen for the tests that follow.
    ~StallingPrinter() override { resume(); }

    void PrintTicket(qint32 number, qint32 printerIndex, Done done) override {
        // The server is stopped only at the chosen call, and the flag is set only if the signal
        // got through. The print then goes on as usual and meets a server that accepts nothing and
        // answers nothing.
        if (++m_calls == m_stallBeforeCopy && ::kill(pid_t(TestCups::serverPid()), SIGSTOP) == 0)
            m_stopped = true;
        m_real.PrintTicket(number, printerIndex, std::move(done));
    }
    void resume() {
        // Wakes the server only if this object stopped it, so the second call, from the
        // destructor, does nothing.
        if (m_stopped)
            ::kill(pid_t(TestCups::serverPid()), SIGCONT);
        m_stopped = false;
    }
    bool stopped() const { return m_stopped; }

private:
    TAusdruck& m_real;
    int m_stallBeforeCopy;
    int m_calls = 0;
    bool m_stopped = false;
};
} // namespace

void TestTicketPrint::stalledPrintService_data() {
    QTest::addColumn<int>("stallBeforeCopy");
    // Jobs that were through before the hang: none if the server stops before copy 1, one if it
    // stops before copy 2.
    QTest::addColumn<int>("jobsPrinted");
    QTest::newRow("hangs before the first copy") << 1 << 0;
    QTest::newRow("hangs before the second copy") << 2 << 1;
}

void TestTicketPrint::stalledPrintService() {
    QFETCH(int, stallBeforeCopy);
    QFETCH(int, jobsPrinted);
    QVERIFY(TestCups::serverPid() > 0);
    PrintService::setWaitLimitMs(1500);
    TAusdruck ausdruck;
    StallingPrinter stalling(ausdruck, stallBeforeCopy);
    TFmain window;
    window.setAusdruck(&stalling);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // What the window shows while the print service does not answer.
    int answered = 0;
    bool progressShown = false;
    QStringList numbersShown;
    bool buttonEnabled = false;
    QTimer watcher;
    watcher.setInterval(20);
    connect(&watcher, &QTimer::timeout, [&] {
        if (!stalling.stopped())
            return;
        ++answered;
        progressShown = progressShown || progressWindowLeft();
        numbersShown.append(window.lnr->text());
        buttonEnabled = buttonEnabled || window.BTprint->isEnabled();
    });
    connect(&window, &TFmain::issueEnded, &watcher, &QTimer::stop);
    watcher.start();
    QVERIFY(pressAndWaitForIssue(window));
    watcher.stop();
    stalling.resume();
    PrintService::setWaitLimitMs(10000);

    QVERIFY2(answered > 0, "the window took no events while the print service hung");
    QVERIFY(progressShown);
    QVERIFY(!numbersShown.isEmpty());
    QCOMPARE(numbersShown.first(), QStringLiteral("1"));
    QVERIFY(!buttonEnabled);
    // The operator is told, and the number stays stored, logged and shown.
    // The print server's socket, and that it did not answer in the time given.
    QCOMPARE(f->errors(),
             QStringList{QStringLiteral("Der Druckdienst ist nicht erreichbar: Der Druckdienst unter %1 "
                                        "hat nicht innerhalb von 1,5 s geantwortet.")
                             .arg(qEnvironmentVariable("CUPS_SERVER"))});
    QCOMPARE(TTicketStore(f->iniPath).ReadCounter(), 1);
    QCOMPARE(StationFixture::read(f->logPath), QByteArray("08.03.2024 14:05:09 1\r\n"));
    QCOMPARE(window.lnr->text(), QStringLiteral("1"));
    QVERIFY(window.BTprint->isEnabled());
    QVERIFY(!progressWindowLeft());

    // Once the service answers again, the next issue prints both copies.
    window.setAusdruck(&ausdruck);
    QVERIFY(pressAndWaitForIssue(window));
    QCOMPARE(f->errors().size(), 1);
    QCOMPARE(TestCups::waitForJobFiles(QueueB, jobsPrinted + 2).size(), jobsPrinted + 2);
    QCOMPARE(TestCups::jobFiles(QueueB).size(), jobsPrinted + 2);
}

void TestTicketPrint::stoppedQueueIsReported() {
    // The queue was stopped by hand (cupsdisable): both tickets wait there,
    // and the operator hears of it once.
    TestCups::run(QStringLiteral("cupsdisable"), {QueueB});
    TAusdruck ausdruck;
    TFmain window;
    QVERIFY(pressNextNr(window, ausdruck));
    QCOMPARE(f->errors(), QStringList());
    // Two tickets, one message. It is a warning and not an error, because the jobs were accepted
    // and are only waiting.
    QCOMPARE(f->messages.size(), 1);
    QCOMPARE(f->messages[0].first, Messages::Kind::Warning);
    QCOMPARE(f->messages[0].second,
             QStringLiteral("Der Drucker %1 ist angehalten: in der Druckerverwaltung angehalten. Die Marke 1 "
                            "wartet in der Warteschlange.")
                 .arg(QueueB));
    QCOMPARE(TestCups::pendingJobs(QueueB), 2);
    // The number is stored, logged and shown as ever.
    QCOMPARE(TTicketStore(f->iniPath).ReadCounter(), 1);
    QCOMPARE(StationFixture::read(f->logPath), QByteArray("08.03.2024 14:05:09 1\r\n"));
    QCOMPARE(window.lnr->text(), QStringLiteral("1"));
    QVERIFY(window.BTprint->isEnabled());
    // Started again, the queue prints what waited.
    TestCups::run(QStringLiteral("cupsenable"), {QueueB});
    QCOMPARE(TestCups::waitForJobFiles(QueueB, 2).size(), 2);
}

void TestTicketPrint::printerOutOfPaper() {
    const QString queue = QStringLiteral("garderobe-test-paperout");
    QVERIFY(TestCups::addPaperOutQueue(queue));
    QVERIFY(TestCups::setDefault(queue));
    TAusdruck ausdruck;
    TFmain window;
    // The first ticket finds the printer empty, and the server stops the queue.
    QVERIFY(pressNextNr(window, ausdruck));
    // The server stops the queue some time after the job has arrived. The second issue has to wait
    // for that, or it could find the queue still running and give no warning.
    QVERIFY2(TestCups::waitUntilStopped(queue),
             qPrintable(TestCups::run(QStringLiteral("lpstat"),
                                      {QStringLiteral("-l"), QStringLiteral("-p"), QStringLiteral("-o")})));
    // Whatever the first issue reported is left out of the count; only the second one is sure to
    // find the queue stopped.
    f->messages.clear();
    QVERIFY(pressAndWaitForIssue(window));
    QCOMPARE(f->messages.size(), 1);
    QCOMPARE(f->messages[0].first, Messages::Kind::Warning);
    QCOMPARE(
        f->messages[0].second,
        QStringLiteral("Der Drucker %1 ist angehalten: kein Papier. Die Marke 2 wartet in der Warteschlange.")
            .arg(queue));
    QCOMPARE(window.lnr->text(), QStringLiteral("2"));
    QCOMPARE(TTicketStore(f->iniPath).ReadCounter(), 2);
}

void TestTicketPrint::labelPrinterPaperTooSmall() {
    // A label printer whose paper is narrower than the ticket: the ticket
    // still goes out as it is laid out, and the operator is told once per
    // issue which printer and which sizes.
    QTemporaryDir drivers;
    QVERIFY(TestCups::addLabelQueue(QStringLiteral("Etiketten"), drivers.path()));
    QVERIFY(TestCups::setDefault(QStringLiteral("Etiketten")));
    TAusdruck ausdruck;
    TFmain window;
    QVERIFY(pressNextNr(window, ausdruck));
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join(QLatin1Char('\n'))));
    QCOMPARE(f->messages.size(), 1);
    QCOMPARE(f->messages[0].first, Messages::Kind::Warning);
    // One side is enough for the warning: the paper is long enough with 88.9 mm, but its 28.6 mm
    // are less than the 80 mm the ticket is wide.
    QCOMPARE(f->messages[0].second,
             QStringLiteral("Das Papier des Druckers Etiketten (28,6 × 88,9 mm) ist kleiner als die Marke "
                            "(80 × 80 mm): Was über den Rand reicht, fehlt auf dem Papier."));
    QCOMPARE(window.lnr->text(), QStringLiteral("1"));
    // Both copies went to the printer.
    QTRY_COMPARE_WITH_TIMEOUT(TestCups::completedJobs(QStringLiteral("Etiketten")), 2, 60000);
    // The next issue tells it again, once.
    QVERIFY(pressNextNr(window, ausdruck));
    // The list was not cleared, so it grows from 1 to 2: one warning for each issue, not one for
    // each copy.
    QCOMPARE(f->messages.size(), 2);
}

QTEST_MAIN(TestTicketPrint)
#include "tst_ticketprint.moc"
