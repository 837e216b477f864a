// Kalvo on a station folder (Windir) on a network mount whose server has
// stopped answering (sshfs to an sshd of the test's own, its sftp-server
// stopped with SIGSTOP, as a NAS that hangs), on a real X server: the
// station window comes up and answers while its first read sleeps in the
// kernel, says which folder cannot be reached, and refuses a press with
// that reason without starting the read again; once the server answers, the
// load goes on by itself and the next press issues the next number, stored
// and logged alike. A press whose write the folder stops answering is said
// the same way, and its number comes once the server answers.
#include "SshfsMount.h"
#include "StationProcess.h"
#include "TestFiles.h"
#include "XvfbScreen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The threads of a process now.
qsizetype threadsOf(qint64 pid) {
    return QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// The station's store and its log (beside the station's program, which lies
// in the same folder here) on the server, mounted writable.
struct ServedStation {
    static constexpr QByteArrayView store =
        "[Ticket]\r\nTag=08.03.2024\r\nNr=41\r\n[08.03.2024]\r\nNr=41\r\n";
    static constexpr QByteArrayView log = "08.03.2024 13:00:00 41\r\n";
    static SshfsLink writable() {
        SshfsLink link;
        link.writable = true;
        return link;
    }

    QTemporaryDir dir;
    const QString served = dir.filePath(QStringLiteral("server/garderobe"));
    const QString windir = dir.filePath(QStringLiteral("mnt/garderobe"));
    const bool written = QDir().mkpath(served) &&
                         writeBytes(served + QStringLiteral("/ticket.ini"), store.toByteArray()) &&
                         writeBytes(served + QStringLiteral("/data.sys"), log.toByteArray());
    SshfsMount mount{served, windir, writable()};
};
} // namespace

class TestKalvoMount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startOnAFolderThatHangs();
    void issueOnAFolderThatStopsAnswering();

private:
    // Kalvo on the test's X server, with the program's own limit on the
    // folder's silence.
    void onTheScreen(StationProcess& kalvo) const {
        kalvo.setEnvironment(QStringLiteral("DISPLAY"), m_display);
        kalvo.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        kalvo.setEnvironment(QStringLiteral("KALVOHOST_SILENCE_MS"), QString());
    }
    QString xdotool(const QStringList& arguments) {
        return m_screen.run(QStringLiteral("xdotool"), arguments);
    }

    XvfbScreen m_screen;
    QString m_display;
};

void TestKalvoMount::initTestCase() {
    if (!XvfbScreen::toolsPresent())
        QSKIP("Xvfb or xdotool missing: run the tests through scripts/test.sh");
    m_display = m_screen.start(QStringLiteral("640x480x24"));
    QVERIFY2(!m_display.isEmpty(), "Xvfb did not start");
}

void TestKalvoMount::startOnAFolderThatHangs() {
    ServedStation station;
    QVERIFY(station.written);
    if (!station.mount.ready())
        QSKIP(qPrintable(station.mount.problem()));
    SshfsMount& mount = station.mount;
    const QString& served = station.served;
    const QString& windir = station.windir;
    const QByteArray store = ServedStation::store.toByteArray();
    const QByteArray log = ServedStation::log.toByteArray();

    // The server stops answering before Kalvo starts.
    QVERIFY(mount.freeze());
    StationProcess kalvo;
    onTheScreen(kalvo);
    QElapsedTimer sinceStart;
    sinceStart.start();
    // "ready": its window is on screen, its first read still hangs.
    QVERIFY2(kalvo.start(windir, QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9))),
             kalvo.lastAnswer().constData());
    qInfo("the window came up %lld ms after the start", qint64(sinceStart.elapsed()));
    const QString window = m_screen.windowOf(kalvo.processId(), QStringLiteral("Garderobe"));
    QVERIFY(!window.isEmpty());
    // The window thread runs while the read hangs.
    const QByteArray ticks = kalvo.request("ticks", "ticks");
    QVERIFY2(ticks.startsWith("ticks ") && !ticks.contains("stopped"), ticks.constData());
    // It says which folder cannot be reached, over the window and in its
    // time line; no number is shown yet.
    const QByteArray unreachable = "error Der Ordner " + QFile::encodeName(windir) +
                                   " der Garderobe ist nicht erreichbar (keine Antwort nach 1 s); Kalvo gibt "
                                   "erst Nummern aus, wenn er antwortet.";
    QCOMPARE(kalvo.request("told", "told"), "told " + unreachable);
    QCOMPARE(kalvo.request("window", "window"), QByteArray("window lnr|Ordner nicht erreichbar|1"));

    // Two presses of "Nächste Nr", as the operator makes them: each is
    // refused with that reason, and neither starts the read again.
    const qsizetype threads = threadsOf(kalvo.processId());
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    xdotool({QStringLiteral("key"), QStringLiteral("F12")}); // every key before it has been handled
    QCOMPARE(kalvo.nextStartingWith("mark"), QByteArray("mark"));
    QCOMPARE(kalvo.request("idle", "idle"), QByteArray("idle 0"));
    QCOMPARE(kalvo.request("told", "told"),
             "told " + unreachable + " | " + unreachable + " | " + unreachable);
    QCOMPARE(threadsOf(kalvo.processId()), threads);
    QCOMPARE(fileBytes(served + QStringLiteral("/ticket.ini")), store);
    QCOMPARE(fileBytes(served + QStringLiteral("/data.sys")), log);

    // The server answers again: the load completes by itself.
    mount.thaw();
    QCOMPARE(kalvo.request("loaded", "loaded"), QByteArray("loaded 41"));
    QCOMPARE(kalvo.request("window", "window"), QByteArray("window 41|Freitag 08.03.2024 14:05:09|1"));
    // The next press issues the next number: the store and the log agree.
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    xdotool({QStringLiteral("key"), QStringLiteral("F12")});
    QCOMPARE(kalvo.nextStartingWith("mark"), QByteArray("mark"));
    QCOMPARE(kalvo.request("idle", "idle"), QByteArray("idle 42"));
    QCOMPARE(fileBytes(served + QStringLiteral("/ticket.ini")),
             QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=42\r\n[08.03.2024]\r\nNr=42\r\n"));
    QCOMPARE(fileBytes(served + QStringLiteral("/data.sys")), log + "08.03.2024 14:05:09 42\r\n");
    // Nothing more to tell.
    QCOMPARE(kalvo.request("told", "told"),
             "told " + unreachable + " | " + unreachable + " | " + unreachable);
    kalvo.quit();
}

void TestKalvoMount::issueOnAFolderThatStopsAnswering() {
    ServedStation station;
    QVERIFY(station.written);
    if (!station.mount.ready())
        QSKIP(qPrintable(station.mount.problem()));
    SshfsMount& mount = station.mount;
    const QString& served = station.served;
    const QString& windir = station.windir;
    const QByteArray store = ServedStation::store.toByteArray();
    const QByteArray log = ServedStation::log.toByteArray();

    StationProcess kalvo;
    onTheScreen(kalvo);
    // The store's lock and the log's readers are waited for half a second
    // each: the write is silent past them and the program's second.
    kalvo.setEnvironment(QStringLiteral("KALVOHOST_WAIT_MS"), QStringLiteral("500"));
    QVERIFY2(kalvo.start(windir, QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9))),
             kalvo.lastAnswer().constData());
    QCOMPARE(kalvo.request("loaded", "loaded"), QByteArray("loaded 41"));
    const QString window = m_screen.windowOf(kalvo.processId(), QStringLiteral("Garderobe"));
    QVERIFY(!window.isEmpty());

    // The server stops answering; then the operator presses "Nächste Nr".
    QVERIFY(mount.freeze());
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    xdotool({QStringLiteral("key"), QStringLiteral("F12")});
    QCOMPARE(kalvo.nextStartingWith("mark"), QByteArray("mark"));
    // The window thread runs while the write sleeps in the kernel.
    const QByteArray ticks = kalvo.request("ticks", "ticks");
    QVERIFY2(ticks.startsWith("ticks ") && !ticks.contains("stopped"), ticks.constData());
    // The operator is told which folder does not answer, and after how long.
    const QByteArray unreachable = "told error Der Ordner " + QFile::encodeName(windir) +
                                   " der Garderobe ist nicht erreichbar (keine Antwort nach 2 s); Kalvo gibt "
                                   "erst Nummern aus, wenn er antwortet.";
    QTRY_COMPARE_WITH_TIMEOUT(kalvo.request("told", "told"), unreachable, 60000);
    QCOMPARE(kalvo.request("window", "window"), QByteArray("window 41|Ordner nicht erreichbar|0"));
    QCOMPARE(fileBytes(served + QStringLiteral("/ticket.ini")), store);
    QCOMPARE(fileBytes(served + QStringLiteral("/data.sys")), log);

    // The server answers again: the press's number is issued, stored and
    // logged alike, and the window is as before.
    mount.thaw();
    QCOMPARE(kalvo.request("idle", "idle"), QByteArray("idle 42"));
    QCOMPARE(kalvo.request("window", "window"), QByteArray("window 42|Freitag 08.03.2024 14:05:09|1"));
    QCOMPARE(fileBytes(served + QStringLiteral("/ticket.ini")),
             QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=42\r\n[08.03.2024]\r\nNr=42\r\n"));
    QCOMPARE(fileBytes(served + QStringLiteral("/data.sys")), log + "08.03.2024 14:05:09 42\r\n");
    QCOMPARE(kalvo.request("told", "told"), unreachable);
    kalvo.quit();
}

QTEST_GUILESS_MAIN(TestKalvoMount)
#include "tst_kalvo_mount.moc"
