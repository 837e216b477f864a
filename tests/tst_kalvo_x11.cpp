// Keys held down on a real X server (Xvfb), typed with xdotool into a running
// Kalvo: the server's auto-repeat must not issue more numbers.
#include "TestFiles.h"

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

private:
    QString xdotool(const QStringList& arguments);

    QProcess m_xvfb;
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
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("Xvfb or xdotool missing: run the tests through scripts/test.sh");
    // Xvfb picks a free display and names it once it takes clients.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("640x480x24")});
    QVERIFY(m_xvfb.waitForStarted());
    while (!m_xvfb.canReadLine())
        QVERIFY2(m_xvfb.waitForReadyRead(60000), "Xvfb did not start");
    m_display = QLatin1Char(':') + QString::fromLatin1(m_xvfb.readLine().trimmed());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("Windir"), m_dir.path());
    m_kalvo.setProcessEnvironment(environment);
    m_kalvo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_kalvo.start(QStringLiteral(KALVOHOST_PATH), {});
    QVERIFY(waitForLine(m_kalvo, "ready"));
    const QString window =
        xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral("^Garderobe$")})
            .section(QLatin1Char('\n'), 0, 0);
    QVERIFY(!window.isEmpty());
    // No window manager here: the window gets the keyboard by hand.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
}

void TestKalvoX11::cleanupTestCase() {
    m_kalvo.kill();
    m_kalvo.waitForFinished();
    m_xvfb.terminate();
    m_xvfb.waitForFinished();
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
    ++m_issued;
    const QByteArray log = fileBytes(m_dir.filePath(QStringLiteral("data.sys")));
    QCOMPARE(log.count("\r\n"), m_issued);
}

QTEST_GUILESS_MAIN(TestKalvoX11)
#include "tst_kalvo_x11.moc"
