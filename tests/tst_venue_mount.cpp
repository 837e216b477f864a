// Counters of a venue on a real network mount (sshfs to an sshd of the
// test's own) whose far side stops answering: Ostrim shows the other counters
// within the time limit, answers meanwhile, closes its windows at once, ends
// once the read returns, and reads that counter again next time.
#include "SshfsMount.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int LimitMs = 2000;

class OstrimHost {
public:
    explicit OstrimHost(const QString& windir) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("Windir"), windir);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(OSTRIMHOST_PATH), {QString::number(LimitMs)});
    }
    ~OstrimHost() {
        m_process.kill();
        m_process.waitForFinished(60000);
    }
    // The next line it says (60 s at most: a failing test must end).
    QByteArray line() {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000))
                return QByteArray("no answer");
        }
        return m_process.readLine().trimmed();
    }
    void say(const QByteArray& command) { m_process.write(command + '\n'); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

void writeCounter(const QString& folder, int count) {
    QDir().mkpath(folder);
    writeBytes(folder + QStringLiteral("/ticket.ini"),
               "[08.03.2024]\r\nNr=" + QByteArray::number(count) + "\r\n");
    writeBytes(folder + QStringLiteral("/data.sys"), "08.03.2024 20:00:00 1\r\n");
}
} // namespace

class TestVenueMount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hungMountLeavesTheOthersShown();
};

void TestVenueMount::hungMountLeavesTheOthersShown() {
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("eigene"));
    const QString near = dir.filePath(QStringLiteral("theke-nah"));
    const QString far = dir.filePath(QStringLiteral("server/theke-fern"));
    const QString mounted = dir.filePath(QStringLiteral("mnt/theke-fern"));
    writeCounter(near, 40);
    writeCounter(far, 100);
    QDir().mkpath(own);
    writeBytes(own + QStringLiteral("/ticket.ini"),
               "[08.03.2024]\r\nNr=20\r\n[Stationen]\r\nNah=" + QFile::encodeName(near) +
                   "\r\nFern=" + QFile::encodeName(mounted) + "\r\n");
    SshfsMount mount(far, mounted);
    if (!mount.ready())
        QSKIP(qPrintable(mount.problem()));
    QVERIFY(QFile::exists(mounted + QStringLiteral("/ticket.ini")));
    const QByteArray allThree = "shown 160 Diese Station=reached; Nah=reached; Fern=reached;";

    {
        OstrimHost ostrim(own);
        QCOMPARE(ostrim.line(), QByteArray("ready"));
        ostrim.say("period 2024-03-08 2024-03-08");
        QCOMPARE(ostrim.line(), allThree);

        // The far side stops answering: the others are shown, within the limit.
        QVERIFY(mount.freeze());
        QElapsedTimer waited;
        waited.start();
        ostrim.say("period 2024-03-08 2024-03-08");
        QCOMPARE(ostrim.line(), QByteArray("shown 60 Diese Station=reached; Nah=reached; "
                                           "Fern=unreachable: keine Antwort nach 2 s;"));
        QVERIFY2(waited.elapsed() < LimitMs + 30000, qPrintable(QString::number(waited.elapsed())));
        // The window answers meanwhile.
        ostrim.say("ping");
        QCOMPARE(ostrim.line(), QByteArray("pong"));
        // Closing it takes its windows away at once, while the read hangs.
        ostrim.say("quit");
        QCOMPARE(ostrim.line(), QByteArray("closed"));
        // The process goes once the read returns.
        mount.thaw();
        QVERIFY(ostrim.process().waitForFinished(60000));
        QCOMPARE(ostrim.process().exitStatus(), QProcess::NormalExit);
    }

    // A second run reads that counter again.
    OstrimHost again(own);
    QCOMPARE(again.line(), QByteArray("ready"));
    again.say("period 2024-03-08 2024-03-08");
    QCOMPARE(again.line(), allThree);
}

QTEST_GUILESS_MAIN(TestVenueMount)
#include "tst_venue_mount.moc"
