// Kalvo and Ostrim on a real X server (Xvfb), driven with xdotool: keys held
// down must not issue more numbers, and each program's window is a normal
// window of the desktop (taskbar, Alt+Tab) with a small fixed frame.
#include "TestFiles.h"
#include "XvfbScreen.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Reads lines from a child until one equals `wanted`; counts those equal to `counted`.
bool waitForLine(QProcess& child, const QByteArray& wanted, int* counted = nullptr,
                 const QByteArray& countedLine = {}) {
    for (;;) {
        while (child.canReadLine()) {
            const QByteArray line = child.readLine().trimmed();
            if (counted && line == countedLine)
                ++*counted;
            if (line == wanted)
                return true;
        }
        if (!child.waitForReadyRead(60000))
            return false;
    }
}
} // namespace

class TestKalvoX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void heldKeyIssuesOnce_data();
    void heldKeyIssuesOnce();
    void windowProperties_data();
    void windowProperties();
    void returnHeldOnErrorBox();

private:
    QString xdotool(const QStringList& arguments);
    // Starts a station on the folder and gives its window the keyboard; the window's id.
    QString startStation(QProcess& kalvo, const QString& windir, bool printFails = false);

    XvfbScreen m_screen;
    QString m_display;
    QTemporaryDir m_dir;
    QProcess m_kalvo;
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

void TestKalvoX11::initTestCase() {
    if (!XvfbScreen::toolsPresent())
        QSKIP("Xvfb or xdotool missing: run the tests through scripts/test.sh");
    m_display = m_screen.start(QStringLiteral("640x480x24"));
    QVERIFY2(!m_display.isEmpty(), "Xvfb did not start");

    QVERIFY(!startStation(m_kalvo, m_dir.path()).isEmpty());
}

QString TestKalvoX11::startStation(QProcess& kalvo, const QString& windir, bool printFails) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("Windir"), windir);
    if (printFails)
        environment.insert(QStringLiteral("KALVOHOST_PRINT_FAILS"), QStringLiteral("1"));
    kalvo.setProcessEnvironment(environment);
    kalvo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kalvo.start(QStringLiteral(KALVOHOST_PATH), {});
    if (!waitForLine(kalvo, "ready"))
        return {};
    const QString window =
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral("^Garderobe$")})
            .section(QLatin1Char('\n'), 0, 0);
    // No window manager here: the window gets the keyboard by hand.
    if (!window.isEmpty())
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    return window;
}

void TestKalvoX11::cleanupTestCase() {
    m_kalvo.kill();
    m_kalvo.waitForFinished();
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
    int presses = 0;
    xdotool({QStringLiteral("keydown"), key});
    // Held until the server has repeated it a good many times.
    while (presses < 1 + repeats) {
        QVERIFY2(m_kalvo.waitForReadyRead(60000) || m_kalvo.canReadLine(), "no key reached Kalvo");
        while (m_kalvo.canReadLine())
            presses += m_kalvo.readLine().trimmed() == "key" ? 1 : 0;
    }
    xdotool({QStringLiteral("keyup"), key});
    // Every key before F12 has been handled once F12 is.
    xdotool({QStringLiteral("key"), QStringLiteral("F12")});
    QVERIFY(waitForLine(m_kalvo, "mark"));
    // Every issue the keys started has ended once Kalvo says it is idle.
    m_kalvo.write("idle\n");
    QVERIFY(waitForLine(m_kalvo, "idle " + QByteArray::number(m_issued + 1)));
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
    if (program == QLatin1String("ostrim")) {
        QProcessEnvironment environment = m_kalvo.processEnvironment();
        QTemporaryDir dir;
        environment.insert(QStringLiteral("Windir"), dir.path());
        other.setProcessEnvironment(environment);
        other.start(QStringLiteral(OSTRIM_PATH), {});
        QVERIFY(other.waitForStarted());
        // The logon first: the default PIN, typed, and Enter.
        const QString logon =
            xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), QStringLiteral("^Logon-PIN$")})
                .section(QLatin1Char('\n'), 0, 0);
        QVERIFY(!logon.isEmpty());
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), logon});
        xdotool({QStringLiteral("type"), QStringLiteral(GARDEROBE_DEFAULT_PIN)});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    }
    const QString window =
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')})
            .section(QLatin1Char('\n'), 0, 0);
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
    m_kalvo.kill();
    m_kalvo.waitForFinished();
    QTemporaryDir dir;
    QProcess kalvo;
    const QString window = startStation(kalvo, dir.path(), true);
    QVERIFY(!window.isEmpty());
    xdotool({QStringLiteral("key"), QStringLiteral("space")});
    // The box of the failed ticket, captioned with the program's title (the
    // search ignores case: the station window matches too).
    QString box;
    while (box.isEmpty()) {
        const QStringList found =
            xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), QStringLiteral("^garderobe$")})
                .split(QLatin1Char('\n'));
        for (const QString& candidate : found) {
            if (candidate != window)
                box = candidate;
        }
        QVERIFY(kalvo.state() == QProcess::Running);
    }
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
    // There is no window manager here to give the keyboard back to the
    // station window once the box is gone: with the pointer over it, the
    // server sends it the keys then, as a desktop would.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("5"),
             QStringLiteral("5")});

    // Return held through XTEST, as a keyboard holds it: well past the
    // repeat delay (1.5 s, some 20 repeats).
    int keys = 0;
    xdotool({QStringLiteral("keydown"), QStringLiteral("Return")});
    while (keys < 20) {
        QVERIFY2(kalvo.waitForReadyRead(60000) || kalvo.canReadLine(), "no key reached Kalvo");
        while (kalvo.canReadLine())
            keys += kalvo.readLine().trimmed() == "key" ? 1 : 0;
    }
    xdotool({QStringLiteral("keyup"), QStringLiteral("Return")});
    xdotool({QStringLiteral("key"), QStringLiteral("F12")});
    QVERIFY(waitForLine(kalvo, "mark"));
    kalvo.write("idle\n");
    QVERIFY(waitForLine(kalvo, "idle 1"));
    // The box is gone, and one number was issued: the one asked for.
    QCOMPARE(xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("^garderobe$")}),
             window);
    kalvo.kill();
    kalvo.waitForFinished();
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("data.sys"))).count("\r\n"), 1);
}

QTEST_GUILESS_MAIN(TestKalvoX11)
#include "tst_kalvo_x11.moc"
