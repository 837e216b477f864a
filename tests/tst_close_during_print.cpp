// Closing Kalvo's or Ostrim's window while a print request is in flight, as
// the desktop's close button does (WM_DELETE_WINDOW), on a real X server: the
// program ends within the request's deadline, shows nothing after the close,
// does not crash, and the number issued stays stored and logged. The print
// server hangs, answers slowly, or answers just after the close; each case
// is tried several times. scripts/sanitize.sh runs this test on programs
// built with AddressSanitizer.
#include "ProbePrintServer.h"
#include "TestFiles.h"
#include "XvfbScreen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The programs' own deadline of a print request, and what the end may add.
constexpr int RequestDeadlineMs = 10000;
constexpr int EndSlackMs = 5000;
} // namespace

class TestCloseDuringPrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void kalvo_data() { cases(); }
    void kalvo();
    void ostrim_data() { cases(); }
    void ostrim();

private:
    void cases();
    // Starts the program, copied into the folder (its log lies beside it),
    // against the print server.
    bool start(QProcess& program, const QString& binary, const QTemporaryDir& dir,
               const ProbePrintServer& server);
    // Closes the window as the desktop does and waits for the program's end,
    // watching for a box (`boxTitle`) of the program meanwhile.
    void closeAndWait(QProcess& program, const QString& window, const QString& boxTitle);

    XvfbScreen m_screen;
    QString m_display;
};

void TestCloseDuringPrint::initTestCase() {
    if (!XvfbScreen::toolsPresent())
        QSKIP("Xvfb or xdotool missing: run the tests through scripts/test.sh");
    m_display = m_screen.start(QStringLiteral("800x600x24"));
    QVERIFY2(!m_display.isEmpty(), "Xvfb did not start");
}

void TestCloseDuringPrint::cases() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("delayMs");
    // GARDEROBE_CLOSE_ROUNDS tries each case more often.
    const int rounds = qMax(2, qEnvironmentVariableIntValue("GARDEROBE_CLOSE_ROUNDS"));
    for (int round = 1; round <= rounds; ++round) {
        // Never an answer: the request gives up at its deadline.
        QTest::addRow("print server hangs, %d", round) << int(ProbePrintServer::Mode::Stall) << 0;
        // Each question answered after 3 s: the request does not finish in time.
        QTest::addRow("print server slow, %d", round) << int(ProbePrintServer::Mode::Answer) << 3000;
        // Answered soon after the close.
        QTest::addRow("answer after the close, %d", round) << int(ProbePrintServer::Mode::Answer) << 600;
    }
}

bool TestCloseDuringPrint::start(QProcess& program, const QString& binary, const QTemporaryDir& dir,
                                 const ProbePrintServer& server) {
    const QString copy = dir.filePath(QFileInfo(binary).fileName());
    if (!QFile::copy(binary, copy))
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("Windir"), dir.path());
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("CUPS_SERVER"), QString::fromLatin1(server.address()));
    environment.insert(QStringLiteral("PRINTER"), QStringLiteral("Probe"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(copy, {});
    return program.waitForStarted();
}

void TestCloseDuringPrint::closeAndWait(QProcess& program, const QString& window, const QString& boxTitle) {
    m_screen.run(QStringLiteral(WMCLOSE_PATH), {window});
    QElapsedTimer sinceClose;
    sinceClose.start();
    QStringList shownAfterClose;
    while (!program.waitForFinished(100)) {
        // Any box of the program after its window closed is one too many.
        const QStringList windows =
            m_screen
                .run(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--pid"), QString::number(program.processId()), QStringLiteral("--name"),
                      QStringLiteral(".")})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : windows) {
            const QString name =
                m_screen.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id});
            if (name == boxTitle && !shownAfterClose.contains(name))
                shownAfterClose.append(name);
        }
        if (sinceClose.elapsed() > RequestDeadlineMs + EndSlackMs)
            break;
    }
    const bool ended = program.state() == QProcess::NotRunning;
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    QVERIFY2(shownAfterClose.isEmpty(),
             qPrintable(QStringLiteral("shown after the close: ") + shownAfterClose.join(QLatin1Char(','))));
    QVERIFY2(ended, "still running past the request's deadline");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestCloseDuringPrint::kalvo() {
    QFETCH(int, mode);
    QFETCH(int, delayMs);
    ProbePrintServer server({ProbePrintServer::Mode(mode), delayMs, 200});
    QTemporaryDir dir;
    QProcess kalvo;
    QVERIFY(start(kalvo, QStringLiteral(KALVO_PATH), dir, server));
    const QString window = m_screen.windowOf(kalvo.processId(), QStringLiteral("Garderobe"));
    QVERIFY(!window.isEmpty());
    m_screen.run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("187"),
                  QStringLiteral("83"), QStringLiteral("click"), QStringLiteral("1")}); // "Nächste Nr"
    // The ticket's request is under way.
    QTRY_VERIFY_WITH_TIMEOUT(!server.operations().isEmpty(), 60000);
    closeAndWait(kalvo, window, QStringLiteral("garderobe"));
    // The number stays stored and logged.
    QVERIFY(fileBytes(dir.filePath(QStringLiteral("ticket.ini"))).contains("\r\nNr=1\r\n"));
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("data.sys"))).count("\r\n"), 1);
}

void TestCloseDuringPrint::ostrim() {
    QFETCH(int, mode);
    QFETCH(int, delayMs);
    ProbePrintServer server({ProbePrintServer::Mode(mode), delayMs, 200});
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("ticket.ini")), "[Ticket]\r\nNr=0\r\n"));
    QProcess ostrim;
    QVERIFY(start(ostrim, QStringLiteral(OSTRIM_PATH), dir, server));
    const QString logon = m_screen.windowOf(ostrim.processId(), QStringLiteral("Logon-PIN"));
    QVERIFY(!logon.isEmpty());
    m_screen.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), logon});
    m_screen.run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral(GARDEROBE_DEFAULT_PIN)});
    m_screen.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    const QString window = m_screen.windowOf(ostrim.processId(), QStringLiteral("Auswertung"));
    QVERIFY(!window.isEmpty());
    m_screen.run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("215"),
                  QStringLiteral("82"), QStringLiteral("click"), QStringLiteral("1")}); // "Drucken"
    QTRY_VERIFY_WITH_TIMEOUT(!server.operations().isEmpty(), 60000);
    closeAndWait(ostrim, window, QStringLiteral("Ostrim"));
}

QTEST_GUILESS_MAIN(TestCloseDuringPrint)
#include "tst_close_during_print.moc"
