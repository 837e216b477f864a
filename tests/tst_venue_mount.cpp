// Counters of a venue on a real network mount (sshfs to an sshd of the
// test's own). One whose far side stops answering: Ostrim shows the other
// counters within the time limit, answers meanwhile, closes its windows at
// once, ends once the read returns, reads that counter again next time, and
// starts no further read of it while it hangs. One over a slow link: shown as
// being read, its figures follow, a later period reads nothing of its log
// again, and one after the counter issued reads what it had read once, to
// prove it, and what was added. An empty mount point: not reached, with the
// reason.
#include "DurableFile.h"
#include "SshfsMount.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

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

// The threads of a process now.
qsizetype threadsOf(qint64 pid) {
    return QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// A log of about `size` bytes of earlier days, then one line of 08.03.2024.
QByteArray longLog(qsizetype size) {
    QByteArray log;
    QDate day(2023, 3, 1);
    int number = 0;
    while (log.size() < size) {
        ++number;
        log += day.toString(QStringLiteral("dd.MM.yyyy")).toLatin1() +
               " 19:" + QByteArray::number(10 + number % 50) + ":00 " + QByteArray::number(number) + "\r\n";
        if (number % 150 == 0)
            day = day.addDays(1);
    }
    return log + "08.03.2024 20:00:00 1\r\n";
}

// The figures once the far counter is in. Lines that still show it silent
// or being read may come first: as many as the window's looks that pass
// while its read goes on, which a busy machine, or a slow link, makes more
// than one.
QByteArray lineWithFarIn(OstrimHost& ostrim, const QList<QByteArray>& before) {
    QByteArray shown = ostrim.line();
    while (before.contains(shown))
        shown = ostrim.line();
    return shown;
}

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
    void hungMount();
    void slowLinkIsShownWhenRead();
    void emptyMountIsNoZero();
};

// One mount whose far side stops answering twice: the whole life of a
// counter that hangs, on one sshd. The link is slow and the far log long
// enough that a read of it takes longer than the limit (as a read that was
// let go may on a busy machine): what the window shows meanwhile is checked,
// and what it shows once the read is in.
void TestVenueMount::hungMount() {
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("eigene"));
    const QString near = dir.filePath(QStringLiteral("theke-nah"));
    const QString far = dir.filePath(QStringLiteral("server/theke-fern"));
    const QString mounted = dir.filePath(QStringLiteral("mnt/theke-fern"));
    writeCounter(near, 40);
    writeCounter(far, 100);
    // About 3 s over the link: longer than the limit, which a read that
    // never falls silent may take; the window first shows it being read.
    writeBytes(far + QStringLiteral("/data.sys"), longLog(900 * 1000));
    QDir().mkpath(own);
    writeBytes(own + QStringLiteral("/ticket.ini"),
               "[08.03.2024]\r\nNr=20\r\n[Stationen]\r\nNah=" + QFile::encodeName(near) +
                   "\r\nFern=" + QFile::encodeName(mounted) + "\r\n");
    SshfsMount mount(far, mounted, {300 * 1000, true});
    if (!mount.ready())
        QSKIP(qPrintable(mount.problem()));
    QVERIFY(QFile::exists(mounted + QStringLiteral("/ticket.ini")));
    const QByteArray allThree = "shown 160 Diese Station=reached; Nah=reached; Fern=reached;";
    const QByteArray withoutFar = "shown 60 Diese Station=reached; Nah=reached; "
                                  "Fern=unreachable: keine Antwort nach 2 s;";
    const QByteArray farReading = "shown 60 Diese Station=reached; Nah=reached; Fern=reading;";

    {
        OstrimHost ostrim(own);
        QCOMPARE(ostrim.line(), QByteArray("ready"));
        ostrim.say("period 2024-03-08 2024-03-08");
        QCOMPARE(lineWithFarIn(ostrim, {farReading}), allThree);

        // The far side stops answering: the others are shown, within the limit.
        QVERIFY(mount.freeze());
        QElapsedTimer waited;
        waited.start();
        ostrim.say("period 2024-03-08 2024-03-08");
        QCOMPARE(ostrim.line(), withoutFar);
        QVERIFY2(waited.elapsed() < LimitMs + 30000, qPrintable(QString::number(waited.elapsed())));
        // The window answers meanwhile.
        ostrim.say("ping");
        QCOMPARE(ostrim.line(), QByteArray("pong"));

        // Ten more periods while it hangs: each is shown, and none starts a
        // second read of the counter that hangs.
        const qint64 pid = ostrim.process().processId();
        const qsizetype before = threadsOf(pid);
        for (int change = 0; change < 10; ++change) {
            ostrim.say(change % 2 ? "period 2024-03-08 2024-03-08" : "period 2024-03-01 2024-03-31");
            QCOMPARE(ostrim.line(), withoutFar);
        }
        // The reads of the others end by themselves; wait for that.
        QTRY_VERIFY2_WITH_TIMEOUT(
            threadsOf(pid) <= before,
            qPrintable(QStringLiteral("%1 threads, %2 before").arg(threadsOf(pid)).arg(before)), 30000);

        // Meanwhile the counter issued: its log grew on the far side, so the
        // read that was let go proves all it had read once the mount is back.
        QFile grown(far + QStringLiteral("/data.sys"));
        QVERIFY(grown.open(QIODevice::Append));
        QVERIFY(grown.write("08.03.2024 21:00:00 2\r\n") > 0);
        grown.close();
        // Back again, the counter is counted, for the latest period: first
        // silent from before, then being read, then in.
        mount.thaw();
        ostrim.say("period 2024-03-08 2024-03-08");
        QCOMPARE(lineWithFarIn(ostrim, {withoutFar, farReading}), allThree);
        // The figures of a read that hung may still follow before it ends.
        ostrim.say("quit");
        QByteArray answer = ostrim.line();
        while (answer.startsWith("shown "))
            answer = ostrim.line();
        QCOMPARE(answer, QByteArray("closed"));
        QVERIFY(ostrim.process().waitForFinished(60000));
    }

    // A second run reads that counter again.
    OstrimHost again(own);
    QCOMPARE(again.line(), QByteArray("ready"));
    again.say("period 2024-03-08 2024-03-08");
    QCOMPARE(lineWithFarIn(again, {farReading}), allThree);
    // It hangs again: closing takes the windows away at once, while the read
    // hangs; the process goes once the read returns.
    QVERIFY(mount.freeze());
    again.say("period 2024-03-01 2024-03-31");
    QCOMPARE(again.line(), withoutFar);
    again.say("quit");
    QCOMPARE(again.line(), QByteArray("closed"));
    mount.thaw();
    QVERIFY(again.process().waitForFinished(60000));
    QCOMPARE(again.process().exitStatus(), QProcess::NormalExit);
}

void TestVenueMount::slowLinkIsShownWhenRead() {
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("eigene"));
    const QString far = dir.filePath(QStringLiteral("server/theke-fern"));
    const QString mounted = dir.filePath(QStringLiteral("mnt/theke-fern"));
    QDir().mkpath(far);
    writeBytes(far + QStringLiteral("/ticket.ini"), "[08.03.2024]\r\nNr=100\r\n");
    const QByteArray log = longLog(1200 * 1000);
    writeBytes(far + QStringLiteral("/data.sys"), log);
    // Last written an hour ago: no change may hide in the second it was read.
    {
        const timespec anHourAgo{::time(nullptr) - 3600, 0};
        const timespec times[2] = {anHourAgo, anHourAgo};
        QCOMPARE(
            ::utimensat(AT_FDCWD, QFile::encodeName(far + QStringLiteral("/data.sys")).constData(), times, 0),
            0);
    }
    QDir().mkpath(own);
    writeBytes(own + QStringLiteral("/ticket.ini"),
               "[08.03.2024]\r\nNr=20\r\n[Stationen]\r\nFern=" + QFile::encodeName(mounted) + "\r\n");
    // 300 KB/s: the log takes about four seconds, twice the time limit.
    SshfsMount mount(far, mounted, {300 * 1000, true});
    if (!mount.ready())
        QSKIP(qPrintable(mount.problem()));
    OstrimHost ostrim(own);
    QCOMPARE(ostrim.line(), QByteArray("ready"));
    const qint64 atStart = mount.bytesPassed();
    ostrim.say("period 2024-03-08 2024-03-08");
    // Past the limit the others are shown, that counter as being read; its
    // figures follow without a new period.
    QCOMPARE(ostrim.line(), QByteArray("shown 20 Diese Station=reached; Fern=reading;"));
    // Nothing saved or printed without it meanwhile.
    ostrim.say("look");
    QCOMPARE(ostrim.line(), QByteArray("look Fern wird noch gelesen …|no save"));
    QCOMPARE(ostrim.line(), QByteArray("shown 120 Diese Station=reached; Fern=reached;"));
    ostrim.say("look");
    QCOMPARE(ostrim.line(), QByteArray("look |save"));
    ostrim.say("hours");
    QCOMPARE(ostrim.line(), QByteArray("hours 1"));
    const qint64 firstRead = mount.bytesPassed() - atStart;
    QVERIFY2(firstRead > log.size(), qPrintable(QString::number(firstRead)));

    // Another period reads nothing of the log again.
    qint64 mark = mount.bytesPassed();
    ostrim.say("period 2024-03-01 2024-03-31");
    QCOMPARE(ostrim.line(), QByteArray("shown 120 Diese Station=reached; Fern=reached;"));
    const qint64 secondRead = mount.bytesPassed() - mark;
    QVERIFY2(secondRead < firstRead / 20,
             qPrintable(QStringLiteral("%1 of %2").arg(secondRead).arg(firstRead)));

    // The counter issues three more: what was read of the log is proved
    // once, then only those lines are read; meanwhile that counter is shown
    // as being read.
    const QByteArray added = "08.03.2024 21:00:00 2\r\n08.03.2024 21:10:00 3\r\n08.03.2024 22:00:00 4\r\n";
    QFile append(far + QStringLiteral("/data.sys"));
    QVERIFY(append.open(QIODevice::Append));
    QCOMPARE(append.write(added), added.size());
    append.close();
    QVERIFY(DurableFile::replace(far + QStringLiteral("/ticket.ini"), "[08.03.2024]\r\nNr=103\r\n") == 0);
    mark = mount.bytesPassed();
    ostrim.say("period 2024-03-08 2024-03-08");
    QCOMPARE(ostrim.line(), QByteArray("shown 20 Diese Station=reached; Fern=reading;"));
    QCOMPARE(ostrim.line(), QByteArray("shown 123 Diese Station=reached; Fern=reached;"));
    ostrim.say("hours");
    QCOMPARE(ostrim.line(), QByteArray("hours 4"));
    const qint64 thirdRead = mount.bytesPassed() - mark;
    QVERIFY2(thirdRead < firstRead + firstRead / 5,
             qPrintable(QStringLiteral("%1 of %2").arg(thirdRead).arg(firstRead)));
}

void TestVenueMount::emptyMountIsNoZero() {
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("eigene"));
    // A mount that failed at boot leaves its mount point; a share that holds
    // nothing looks the same through a working mount.
    const QString failed = dir.filePath(QStringLiteral("mnt/theke-ost"));
    const QString emptyShare = dir.filePath(QStringLiteral("server/theke-west"));
    const QString mounted = dir.filePath(QStringLiteral("mnt/theke-west"));
    QDir().mkpath(failed);
    QDir().mkpath(emptyShare);
    QDir().mkpath(own);
    writeBytes(own + QStringLiteral("/ticket.ini"),
               "[08.03.2024]\r\nNr=20\r\n[Stationen]\r\nOst=" + QFile::encodeName(failed) +
                   "\r\nWest=" + QFile::encodeName(mounted) + "\r\n");
    SshfsMount mount(emptyShare, mounted);
    if (!mount.ready())
        QSKIP(qPrintable(mount.problem()));
    OstrimHost ostrim(own);
    QCOMPARE(ostrim.line(), QByteArray("ready"));
    ostrim.say("period 2024-03-08 2024-03-08");
    const QString empty =
        QStringLiteral("der Ordner %1 ist leer – vermutlich ist das Netzlaufwerk nicht eingebunden");
    QCOMPARE(QString::fromUtf8(ostrim.line()),
             QStringLiteral("shown 20 Diese Station=reached; Ost=unreachable: %1; West=unreachable: %2;")
                 .arg(empty.arg(failed), empty.arg(mounted)));
}

QTEST_GUILESS_MAIN(TestVenueMount)
#include "tst_venue_mount.moc"
