// Print requests against a print server of the test's own (ProbePrintServer):
// answers that come late while a window is open, refusals said as the server
// said them, a server that never answers, and the end of the program while a
// request is in flight.
#include "Bericht.h"
#include "Main.h"
#include "OstrimFixture.h"
#include "Overview.h"
#include "PrintService.h"
#include "PrintWait.h"
#include "ProbePrintServer.h"
#include "StationFixture.h"
#include "TextPane.h"
#include "UiFonts.h"

#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <cups/cups.h>

namespace {
// The printer the probe offers is the default, whatever the machine's settings say.
struct ProbeDefault {
    QByteArray before = qgetenv("PRINTER");
    ProbeDefault() { qputenv("PRINTER", "Probe"); }
    ~ProbeDefault() {
        if (before.isEmpty())
            qunsetenv("PRINTER");
        else
            qputenv("PRINTER", before);
    }
};

// Kalvo's station window printing through the real report, on the screen.
struct KalvoStation {
    TAusdruck ausdruck;
    TFmain window;
    bool shown() {
        window.setAusdruck(&ausdruck);
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
};

// A modal dialog on the window thread for the given time: its own event
// loop runs while the print request waits for the server.
void holdADialogOpen(int milliseconds) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Ein anderes Fenster"));
    QTimer::singleShot(milliseconds, &dialog, &QDialog::accept);
    dialog.exec();
}
} // namespace

class TestPrintRequests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        InstallFontSubstitutes();
        // A busy machine may keep a load on the local disk waiting longer than
        // the second after which a station says that its folder cannot be reached.
        KalvoCore::setSilenceLimitForTesting(600000);
    }
    void init();
    void cleanup();

    void refusals_data();
    void refusals();
    void endlessAnswer();
    void noServerAtThatAddress();
    void lateAnswerWhileKalvoShowsADialog();
    void lateAnswerWhileOstrimShowsADialog();
    void quittingWaitsAtMostTheLimit();

private:
    std::unique_ptr<StationFixture> f;
    std::unique_ptr<ProbeDefault> probeDefault;
};

void TestPrintRequests::init() {
    f = std::make_unique<StationFixture>();
    probeDefault = std::make_unique<ProbeDefault>();
}

void TestPrintRequests::cleanup() {
    PrintService::setWaitLimitMs(10000);
    probeDefault.reset();
    f.reset();
}

void TestPrintRequests::refusals_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    const int refuse = int(ProbePrintServer::Mode::Refuse);
    QTest::newRow("403") << refuse << 403
                         << QStringLiteral("Der Druckdienst verweigert den Zugriff (HTTP 403)");
    QTest::newRow("401") << refuse << 401
                         << QStringLiteral("Der Druckdienst verweigert den Zugriff (HTTP 401)");
    QTest::newRow("426") << refuse << 426
                         << QStringLiteral(
                                "Der Druckdienst verlangt eine verschlüsselte Verbindung (HTTP 426)");
    QTest::newRow("413") << refuse << 413
                         << QStringLiteral("Der Druckauftrag ist dem Druckdienst zu groß (HTTP 413)");
    QTest::newRow("no IPP answer") << int(ProbePrintServer::Mode::Garbage) << 200
                                   << QStringLiteral("Die Antwort des Druckdienstes ist nicht lesbar");
    // Which server, and that it was silent: SERVER is the probe's address.
    const QString silent =
        QStringLiteral("Der Druckdienst ist nicht erreichbar: Der Druckdienst unter SERVER hat nicht "
                       "innerhalb von 1 s geantwortet");
    QTest::newRow("no answer at all") << int(ProbePrintServer::Mode::Stall) << 200 << silent;
    // Never silent for long, never done: the deadline covers the whole request.
    QTest::newRow("an answer a byte at a time") << int(ProbePrintServer::Mode::Trickle) << 200 << silent;
}

void TestPrintRequests::endlessAnswer() {
    // An answer that never ends, as fast as the server can send it: given up
    // once it is larger than any answer to these questions, long before the
    // deadline and before it fills the memory.
    ProbePrintServer server({ProbePrintServer::Mode::Endless, 0, 200});
    const PrintServerAddress address(server.address());
    PrintService::setWaitLimitMs(120000);
    TAusdruck ausdruck;
    QCOMPARE(printTicketAndWait(ausdruck, 1, -1).error,
             QStringLiteral("Die Antwort des Druckdienstes ist zu groß"));
}

void TestPrintRequests::refusals() {
    QFETCH(int, mode);
    QFETCH(int, status);
    QFETCH(QString, text);
    // A byte every 50 ms: an answer of a few hundred bytes takes many seconds.
    ProbePrintServer server(
        {ProbePrintServer::Mode(mode), mode == int(ProbePrintServer::Mode::Trickle) ? 50 : 0, status});
    const PrintServerAddress address(server.address());
    PrintService::setWaitLimitMs(1000);
    KalvoStation station;
    QVERIFY(station.shown());
    TFmain& window = station.window;
    QVERIFY(pressAndWaitForIssue(window));
    QCOMPARE(f->errors(), QStringList{Messages::withFullStop(QString(text).replace(
                              QLatin1String("SERVER"), QString::fromLatin1(server.address())))});
    QVERIFY(!server.operations().isEmpty());
    // Counted, logged and shown all the same.
    QCOMPARE(window.lnr->text(), QStringLiteral("1"));
}

void TestPrintRequests::noServerAtThatAddress() {
    quint16 port = 0;
    {
        // A port that was just free: nothing answers there now.
        ProbePrintServer gone({});
        port = quint16(gone.address().split(':').last().toUInt());
    }
    const PrintServerAddress address("127.0.0.1:" + QByteArray::number(port));
    TAusdruck ausdruck;
    // Which server, and that nothing took the connection there.
    QCOMPARE(printTicketAndWait(ausdruck, 1, -1).error,
             QStringLiteral("Der Druckdienst ist nicht erreichbar: Unter 127.0.0.1:%1 läuft kein "
                            "Druckdienst: Die Verbindung wurde abgelehnt")
                 .arg(port));
}

void TestPrintRequests::lateAnswerWhileKalvoShowsADialog() {
    // The server answers every question after 0.3 s; a request (its five
    // questions) may take 3 s. Meanwhile another window runs its own event
    // loop for 1.5 s: the answer that came in is honoured, nothing is
    // reported, both tickets are taken.
    ProbePrintServer server({ProbePrintServer::Mode::Answer, 300, 200});
    const PrintServerAddress address(server.address());
    PrintService::setWaitLimitMs(3000);
    KalvoStation station;
    QVERIFY(station.shown());
    TFmain& window = station.window;
    bool heldOpen = false;
    // "Nächste Nr" takes no second press meanwhile, and no clock dialog
    // opens before the issue has ended.
    bool nothingStartedMeanwhile = true;
    connect(
        server.endpoint(), &ProbeEndpoint::requestReceived, &window,
        [&](int) {
            if (heldOpen)
                return;
            heldOpen = true;
            nothingStartedMeanwhile = !window.BTprint->isEnabled() && !window.clockDialog();
            holdADialogOpen(1500);
        },
        Qt::QueuedConnection);
    QVERIFY(pressAndWaitForIssue(window));
    QVERIFY(heldOpen);
    QVERIFY(nothingStartedMeanwhile);
    QCOMPARE(f->errors(), QStringList());
    QCOMPARE(server.jobsTaken(), 2);
    QVERIFY(window.BTprint->isEnabled());
}

void TestPrintRequests::lateAnswerWhileOstrimShowsADialog() {
    ProbePrintServer server({ProbePrintServer::Mode::Answer, 300, 200});
    const PrintServerAddress address(server.address());
    PrintService::setWaitLimitMs(3000);
    QCoreApplication::setApplicationName(QStringLiteral("Ostrim"));
    const auto window = startOstrim(typePin(Tfauswertung::DefaultPin()));
    QVERIFY(!window->endRequested());
    window->btuebersicht->click();
    TOverview* overview = window->overview();
    QVERIFY(overview);
    QSignalSpy shown(overview, &TOverview::figuresShown);
    QVERIFY(shown.wait(60000));

    bool heldOpen = false;
    QList<bool> enabledMeanwhile;
    connect(
        server.endpoint(), &ProbeEndpoint::requestReceived, window.get(),
        [&](int) {
            if (heldOpen)
                return;
            heldOpen = true;
            // Nothing that prints again or opens a dialog while the request is out.
            for (QWidget* control :
                 std::initializer_list<QWidget*>{window->pbtprint, window->SpeedButton4, window->BitBtn1,
                                                 overview->save, overview->print})
                enabledMeanwhile.append(control->isEnabled());
            holdADialogOpen(1500);
        },
        Qt::QueuedConnection);
    window->Protokoll->setPlainText(QStringLiteral("Kassensturz"));
    QVERIFY(clickAndWaitForPrint(*window, window->pbtprint));
    QVERIFY(heldOpen);
    QCOMPARE(enabledMeanwhile, (QList<bool>{false, false, false, false, false}));
    QCOMPARE(f->errors(), QStringList());
    QCOMPARE(server.jobsTaken(), 1);
    for (QWidget* control : std::initializer_list<QWidget*>{window->pbtprint, window->SpeedButton4,
                                                            window->BitBtn1, overview->save, overview->print})
        QVERIFY(control->isEnabled());
}

void TestPrintRequests::quittingWaitsAtMostTheLimit() {
    // A Kalvo whose window closes while its ticket waits for a server that
    // never answers ends once the request has given up: it neither hangs
    // nor leaves before the request could be answered.
    ProbePrintServer server({ProbePrintServer::Mode::Stall, 0, 200});
    QProcess kalvo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CUPS_SERVER"), QString::fromLatin1(server.address()));
    environment.insert(QStringLiteral("PRINTER"), QStringLiteral("Probe"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    kalvo.setProcessEnvironment(environment);
    kalvo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kalvo.start(QStringLiteral(PRINTQUIT_PATH), {QStringLiteral("1500")});
    QVERIFY(kalvo.waitForStarted());
    QVERIFY(kalvo.waitForFinished(60000));
    QCOMPARE(kalvo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kalvo.exitCode(), 0);
    const QByteArray said = kalvo.readAllStandardOutput();
    // It had the request in flight when its window closed.
    QVERIFY2(said.contains("closed with the request in flight"), said.constData());
    QVERIFY(!server.operations().isEmpty());
}

QTEST_MAIN(TestPrintRequests)
#include "tst_print_requests.moc"
