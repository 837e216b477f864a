// Kalvo and Ostrim on a real X server (Xvfb), driven with xdotool: keys held
// down must not issue more numbers nor answer the message they caused, and
// each program's window is a normal window of the desktop (taskbar, Alt+Tab)
// with a small fixed frame.
#include "StationProcess.h"
#include "TestFiles.h"
#include "XvfbScreen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestKalvoX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void heldKeyIssuesOnce_data();
    void heldKeyIssuesOnce();
    void windowProperties_data();
    void windowProperties();
    void returnHeldOnErrorBox();
    void heldReturnLeavesItsMessage_data();
    void heldReturnLeavesItsMessage();

private:
    QString xdotool(const QStringList& arguments);
    // The shown windows whose title is `title` (xdotool's search ignores case).
    QStringList windowsNamed(const QString& title, bool wait = true);
    // Starts a station on the folder on this screen and gives its window the
    // keyboard; the window's id.
    QString startStation(StationProcess& kalvo, const QString& windir, bool printFails = false);
    // Reads the station's lines until `count` keys have reached it.
    bool keysReached(StationProcess& kalvo, int count);

    XvfbScreen m_screen;
    QString m_display;
    QTemporaryDir m_dir;
    std::unique_ptr<StationProcess> m_kalvo;
    int m_issued = 0;
};

QString TestKalvoX11::xdotool(const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(60000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

QStringList TestKalvoX11::windowsNamed(const QString& title, bool wait) {
    QStringList arguments{QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QLatin1Char('^') + title + QLatin1Char('$')};
    if (wait)
        arguments.insert(1, QStringLiteral("--sync"));
    return xdotool(arguments).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestKalvoX11::initTestCase() {
    if (!XvfbScreen::toolsPresent())
        QSKIP("Xvfb or xdotool missing: run the tests through scripts/test.sh");
    m_display = m_screen.start(QStringLiteral("640x480x24"));
    QVERIFY2(!m_display.isEmpty(), "Xvfb did not start");

    m_kalvo = std::make_unique<StationProcess>();
    QVERIFY(!startStation(*m_kalvo, m_dir.path()).isEmpty());
}

QString TestKalvoX11::startStation(StationProcess& kalvo, const QString& windir, bool printFails) {
    kalvo.setEnvironment(QStringLiteral("DISPLAY"), m_display);
    kalvo.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (printFails)
        kalvo.setEnvironment(QStringLiteral("KALVOHOST_PRINT_FAILS"), QStringLiteral("1"));
    if (!kalvo.start(windir, QDateTime()))
        return {};
    const QString window = windowsNamed(QStringLiteral("Garderobe")).value(0);
    // No window manager here: the window gets the keyboard by hand.
    if (!window.isEmpty())
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    return window;
}

bool TestKalvoX11::keysReached(StationProcess& kalvo, int count) {
    for (int keys = 0; keys < count;) {
        const QByteArray line = kalvo.next();
        if (line == "no answer")
            return false;
        keys += line == "key" ? 1 : 0;
    }
    return true;
}

void TestKalvoX11::heldKeyIssuesOnce_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("repeats");
    QTest::newRow("Space held") << "space" << 12;
    QTest::newRow("Return held") << "Return" << 12;
    QTest::newRow("keypad Enter held") << "KP_Enter" << 12;
    QTest::newRow("Space pressed") << "space" << 0;
}

void TestKalvoX11::heldKeyIssuesOnce() {
    QFETCH(QString, key);
    QFETCH(int, repeats);
    xdotool({QStringLiteral("keydown"), key});
    // Held until the server has repeated it a good many times.
    QVERIFY2(keysReached(*m_kalvo, 1 + repeats), "the keys did not reach Kalvo");
    xdotool({QStringLiteral("keyup"), key});
    // Every key before F12 has been handled once F12 is.
    xdotool({QStringLiteral("key"), QStringLiteral("F12")});
    QCOMPARE(m_kalvo->nextStartingWith("mark"), QByteArray("mark"));
    // Every issue the keys started has ended once Kalvo says it is idle.
    m_kalvo->say("idle");
    QCOMPARE(m_kalvo->nextStartingWith("idle"), "idle " + QByteArray::number(m_issued + 1));
    ++m_issued;
    const QByteArray log = fileBytes(m_dir.filePath(QStringLiteral("data.sys")));
    QCOMPARE(log.count("\r\n"), m_issued);
}

void TestKalvoX11::windowProperties_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<QSize>("size");
    QTest::newRow("Kalvo") << "kalvo"
                           << "Garderobe" << true << QSize(260, 123);
    QTest::newRow("Ostrim") << "ostrim"
                            << "Auswertung" << false << QSize(262, 360);
}

void TestKalvoX11::windowProperties() {
    QFETCH(QString, program);
    QFETCH(QString, title);
    QFETCH(bool, onTop);
    QFETCH(QSize, size);
    QProcess other;
    QTemporaryDir dir;
    if (program == QLatin1String("ostrim")) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("Windir"), dir.path());
        other.setProcessEnvironment(environment);
        other.start(QStringLiteral(OSTRIM_PATH), {});
        QVERIFY(other.waitForStarted());
        // The logon first: the default PIN, typed, and Enter.
        const QString logon = windowsNamed(QStringLiteral("Logon-PIN")).value(0);
        QVERIFY(!logon.isEmpty());
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), logon});
        xdotool({QStringLiteral("type"), QStringLiteral(GARDEROBE_DEFAULT_PIN)});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    }
    const QString window = windowsNamed(title).value(0);
    QVERIFY(!window.isEmpty());
    QProcess xprop;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    xprop.setProcessEnvironment(environment);
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), window});
    QVERIFY(xprop.waitForFinished(60000));
    const QString properties = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    other.kill();
    other.waitForFinished();

    // A normal window, transient for nothing: the desktop lists it in its
    // taskbar and in Alt+Tab.
    QVERIFY2(properties.contains(QStringLiteral("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL")),
             qPrintable(properties));
    QVERIFY2(!properties.contains(QStringLiteral("WM_TRANSIENT_FOR")), qPrintable(properties));
    QVERIFY2(!properties.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(properties));
    QCOMPARE(properties.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), onTop);
    // A fixed size: the smallest and the largest size are the window's own.
    const QString fixed = QStringLiteral("%1 by %2").arg(size.width()).arg(size.height());
    QVERIFY2(properties.contains(QStringLiteral("program specified minimum size: ") + fixed) &&
                 properties.contains(QStringLiteral("program specified maximum size: ") + fixed),
             qPrintable(properties));
}

void TestKalvoX11::returnHeldOnErrorBox() {
    // No print service: each issue ends in an error box. The operator closes
    // it with Return and holds the key a while; the box closes on the press,
    // and the key's repeats reach the station window.
    m_kalvo.reset();
    QTemporaryDir dir;
    StationProcess kalvo;
    const QString window = startStation(kalvo, dir.path(), true);
    QVERIFY(!window.isEmpty());
    xdotool({QStringLiteral("key"), QStringLiteral("space")});
    // The box of the failed ticket, captioned with the program's title (the
    // search ignores case: the station window matches too).
    QString box;
    while (box.isEmpty()) {
        for (const QString& candidate : windowsNamed(QStringLiteral("garderobe"))) {
            if (candidate != window)
                box = candidate;
        }
        QVERIFY(kalvo.running());
    }
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    // There is no window manager here to give the keyboard back to the
    // station window once the box is gone: with the pointer over it, the
    // server sends it the keys then, as a desktop would.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("5"),
             QStringLiteral("5")});

    // Return held through XTEST, as a keyboard holds it: well past the
    // repeat delay (1.5 s, some 20 repeats).
    xdotool({QStringLiteral("keydown"), QStringLiteral("Return")});
    QVERIFY2(keysReached(kalvo, 20), "the keys did not reach Kalvo");
    xdotool({QStringLiteral("keyup"), QStringLiteral("Return")});
    xdotool({QStringLiteral("key"), QStringLiteral("F12")});
    QCOMPARE(kalvo.nextStartingWith("mark"), QByteArray("mark"));
    kalvo.say("idle");
    QCOMPARE(kalvo.nextStartingWith("idle"), QByteArray("idle 1"));
    // The box is gone, and one number was issued: the one asked for.
    QCOMPARE(windowsNamed(QStringLiteral("garderobe"), false), QStringList{window});
    kalvo.kill();
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("data.sys"))).count("\r\n"), 1);
}

void TestKalvoX11::heldReturnLeavesItsMessage_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("windowManager");
    // "Nächste Nr" with the print server out of reach: the number is
    // issued, the ticket fails.
    QTest::newRow("Kalvo, no window manager") << "kalvo" << false;
    QTest::newRow("Kalvo, openbox") << "kalvo" << true;
    // A wrong PIN: "PIN-Fehler".
    QTest::newRow("Ostrim's logon, no window manager") << "ostrim" << false;
    QTest::newRow("Ostrim's logon, openbox") << "ostrim" << true;
    // The PIN change's input dialog, a new PIN too short: its Return closes
    // the input and causes the message.
    QTest::newRow("Ostrim's PIN change, no window manager") << "ostrim P" << false;
    QTest::newRow("Ostrim's PIN change, openbox") << "ostrim P" << true;
}

void TestKalvoX11::heldReturnLeavesItsMessage() {
    // The operator presses Return a little long, 2 s, past the keyboard's
    // repeat delay. The press causes a message box; the key's own repeats,
    // which reach the box, must not close it: the operator reads it and
    // answers it with a press of its own.
    QFETCH(QString, program);
    QFETCH(bool, windowManager);
    if (windowManager && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        QSKIP("openbox missing: run the tests through scripts/test.sh");
    m_kalvo.reset();
    XvfbScreen screen;
    const QString display = screen.start(QStringLiteral("800x600x24"));
    QVERIFY2(!display.isEmpty(), "Xvfb did not start");
    if (windowManager)
        QVERIFY2(screen.startWindowManager(), "openbox did not start");
    const auto xdo = [&screen](const QStringList& arguments) {
        return screen.run(QStringLiteral("xdotool"), arguments);
    };
    // Gives a window the keyboard: by hand where no window manager does.
    const auto giveKeyboard = [&](const QString& window) {
        xdo({windowManager ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus"),
             QStringLiteral("--sync"), window});
    };
    QTemporaryDir dir;
    StationProcess kalvo;
    QProcess ostrim;
    qint64 pid = 0;
    QString window;
    QString boxTitle;
    QString boxText;
    if (program == QLatin1String("kalvo")) {
        kalvo.setEnvironment(QStringLiteral("DISPLAY"), display);
        kalvo.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        kalvo.setEnvironment(QStringLiteral("KALVOHOST_PRINTER"), QStringLiteral("cups"));
        // The print server's socket, where no print server runs.
        kalvo.setEnvironment(QStringLiteral("CUPS_SERVER"), dir.filePath(QStringLiteral("cups.sock")));
        QVERIFY(kalvo.start(dir.path(), QDateTime()));
        pid = kalvo.processId();
        window = screen.newWindowTitled(pid, QStringLiteral("Garderobe"));
        boxTitle = QStringLiteral("garderobe");
        boxText = QStringLiteral("Der Druckdienst ist nicht erreichbar: Unter %1 läuft kein Druckdienst: Die "
                                 "Verbindung wurde abgelehnt.")
                      .arg(dir.filePath(QStringLiteral("cups.sock")));
    } else {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("Windir"), dir.path());
        ostrim.setProcessEnvironment(environment);
        ostrim.start(QStringLiteral(OSTRIM_PATH), {});
        QVERIFY(ostrim.waitForStarted());
        pid = ostrim.processId();
        window = screen.newWindowTitled(pid, QStringLiteral("Logon-PIN"));
        boxTitle = QStringLiteral("Ostrim");
    }
    QVERIFY(!window.isEmpty());
    giveKeyboard(window);
    if (program == QLatin1String("ostrim")) {
        xdo({QStringLiteral("type"), QStringLiteral("9")}); // not the PIN
    } else if (program == QLatin1String("ostrim P")) {
        xdo({QStringLiteral("type"), QStringLiteral(GARDEROBE_DEFAULT_PIN)});
        xdo({QStringLiteral("key"), QStringLiteral("Return")});
        window = screen.newWindowTitled(pid, QStringLiteral("Auswertung"));
        QVERIFY(!window.isEmpty());
        giveKeyboard(window);
        // "P", in the corner of "Zeitraum", clicked; two characters typed.
        xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("248"),
             QStringLiteral("20")});
        xdo({QStringLiteral("click"), QStringLiteral("1")});
        const QString entry = screen.newWindowTitled(pid, QStringLiteral("Neue Pinnummer:"));
        QVERIFY(!entry.isEmpty());
        giveKeyboard(entry);
        xdo({QStringLiteral("type"), QStringLiteral("12")});
    }

    QElapsedTimer held;
    xdo({QStringLiteral("keydown"), QStringLiteral("Return")});
    held.start();
    const QString box = screen.newWindowTitled(pid, boxTitle);
    QVERIFY(!box.isEmpty());
    if (program == QLatin1String("kalvo")) {
        QCOMPARE(kalvo.nextStartingWith("box "), "box " + boxText.toUtf8());
        // The key reaches the box with its repeats.
        QVERIFY2(keysReached(kalvo, 10), "the repeats did not reach the box");
    }
    // The rest of the person's hold.
    QTest::qWait(int(qMax<qint64>(0, 2000 - held.elapsed())));
    xdo({QStringLiteral("keyup"), QStringLiteral("Return")});
    if (program == QLatin1String("kalvo")) {
        // Every key before F12 has been handled once F12 is.
        xdo({QStringLiteral("key"), QStringLiteral("F12")});
        QCOMPARE(kalvo.nextStartingWith("mark"), QByteArray("mark"));
    }
    // The box that opened is the one on screen, and the only one.
    QCOMPARE(screen.windowsTitled(pid, boxTitle), QStringList{box});

    // A press of its own answers it, and the keyboard is back where it was.
    giveKeyboard(box);
    xdo({QStringLiteral("key"), QStringLiteral("Return")});
    if (program == QLatin1String("kalvo")) {
        kalvo.say("idle");
        QCOMPARE(kalvo.nextStartingWith("idle"), QByteArray("idle 1"));
    }
    QTRY_COMPARE_WITH_TIMEOUT(screen.windowsTitled(pid, boxTitle), QStringList(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(screen.focusedWindow(), window, 60000);
    if (program == QLatin1String("kalvo")) {
        kalvo.kill();
        // One number was issued: the one asked for.
        QCOMPARE(fileBytes(dir.filePath(QStringLiteral("data.sys"))).count("\r\n"), 1);
    } else if (program == QLatin1String("ostrim P")) {
        // Nothing was written, and the input did not open again.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("ticket.ini"))));
        QCOMPARE(screen.windowsTitled(pid, QStringLiteral("Neue Pinnummer:")), QStringList());
        ostrim.kill();
        ostrim.waitForFinished();
    } else {
        // The logon goes on: the PIN now opens Ostrim.
        xdo({QStringLiteral("type"), QStringLiteral(GARDEROBE_DEFAULT_PIN)});
        xdo({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(!screen.newWindowTitled(pid, QStringLiteral("Auswertung")).isEmpty());
        ostrim.kill();
        ostrim.waitForFinished();
    }
}

QTEST_GUILESS_MAIN(TestKalvoX11)
#include "tst_kalvo_x11.moc"
