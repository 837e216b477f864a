// The counter store against real processes: killed writers, racing writers,
// writers without rights, and a full disk.
#include "IniDocument.h"
#include "IniInteger.h"
#include "StationError.h"
#include "TestFiles.h"
#include "TicketStore.h"
#include "childprocess.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <clocale>
#include <csignal>
#include <sys/stat.h>

namespace {
// The names end at the closing bracket, so a CR left by the split does no harm: in "[Option]\r"
// the bracket is at index 7 and mid(1, 6) gives "Option". Being a set, the result drops order and
// repeated names.
QSet<QByteArray> sectionNames(const QByteArray& content) {
    QSet<QByteArray> names;
    for (const QByteArray& line : content.split('\n')) {
        if (line.startsWith('['))
            names.insert(line.mid(1, line.indexOf(']') - 1));
    }
    return names;
}
} // namespace

// Each test builds its own temporary folder, so they can run singly and in any order. Only the
// locale set in initTestCase is common to them.
class TestTicketStoreProcesses : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // setlocale returns null when the locale is not installed. The failure here then keeps the
    // other tests from running.
    void initTestCase() { QVERIFY(std::setlocale(LC_TIME, "de_DE.UTF-8")); }
    void crashAtAnyInstant();
    void twoWritersLoseNothing();
    void accessDenied_data();
    void accessDenied();
    void diskFull();
};

// One file goes through all the rounds, so each writer starts from what the last kill left behind.
// The sections and the number found in one round are the least the next may show.
void TestTicketStoreProcesses::crashAtAnyInstant() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ticket.ini"));
    QFile seed(path);
    QVERIFY(seed.open(QIODevice::WriteOnly));
    // Two sections the counter does not own must outlive every kill. One name begins with the
    // other, so a lookup by prefix would mix them up.
    seed.write("[Optionen]\r\nDrucker=2\r\n[Option]\r\nlicense=secret\r\n");
    seed.close();

    QSet<QByteArray> sections = sectionNames(fileBytes(path));
    qint32 lastNumber = 0;
    int killsDuringWrites = 0;
    for (int round = 0; round < 300; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(STORETOOL_PATH), {QStringLiteral("issue-loop"), path});
        QVERIFY(writer.waitForStarted());
        // The kill lands at a random instant after the writer's first issue,
        // however long the child took to start on a busy machine.
        while (!writer.canReadLine())
            QVERIFY2(writer.waitForReadyRead(60000), "the writer never reported its first issue");
        // Microseconds, upper bound excluded: the kill comes up to 10 ms after the first issue was
        // seen.
        QThread::usleep(QRandomGenerator::global()->bounded(0, 10000));
        ::kill(pid_t(writer.processId()), SIGKILL);
        // Only once the child is gone can the file no longer change under the checks below.
        QVERIFY(writer.waitForFinished());

        const QByteArray content = fileBytes(path);
        QVERIFY2(!content.isEmpty(), "ticket.ini empty after a crash");
        QVERIFY2(content.endsWith("\r\n"), "ticket.ini torn after a crash");
        const IniDocument document(content);
        QCOMPARE(document.value("Option", "license").value_or(QByteArray()), QByteArray("secret"));
        QCOMPARE(document.value("Optionen", "Drucker").value_or(QByteArray()), QByteArray("2"));
        const QSet<QByteArray> now = sectionNames(content);
        // A subset test: new sections may appear from round to round, but none seen before may be
        // missing.
        QVERIFY2(now.contains(sections), "a section was lost");
        sections = now;
        // A missing or unreadable number counts as 0. As lastNumber starts at 0, that fails the
        // check for progress even in the first round.
        const qint32 number =
            ParseIniInteger(document.value("Ticket", "Nr").value_or(QByteArray())).value_or(0);
        // The three keys of an issue land together: the tag's day holds the counter.
        const QByteArray tag = document.value("Ticket", "Tag").value_or(QByteArray());
        QCOMPARE(document.value(tag, "Nr").value_or(QByteArray()), FormatIniInteger(number));
        // Checked apart from the stricter test below, so that a step back is reported with both
        // numbers.
        QVERIFY2(number >= lastNumber,
                 qPrintable(QStringLiteral("Nr went back from %1 to %2").arg(lastNumber).arg(number)));
        // At least the first issue of this round is in the file.
        QVERIFY2(number > lastNumber, "a reported issue is not in the file");
        // After 5, a 6 is just the first issue of this round; 7 or more means the writer had gone
        // on. The count is only reported at the end and decides nothing.
        if (number > lastNumber + 1)
            ++killsDuringWrites;
        lastNumber = number;
    }
    // The next write clears what a killed writer may have left.
    TTicketStore(path).WriteIssue(QStringLiteral("09.03.2024"), lastNumber + 1);
    // Hidden files are listed too, so a leftover under a dot name would also fail. The list comes
    // sorted by name, and the expected one must keep that order.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("ticket.ini"), QStringLiteral("ticket.ini.lock")}));
    qInfo("%d of 300 kills hit a writer past its first issue; last number %d", killsDuringWrites, lastNumber);
}

// Both processes change the same file at once, each under its own keys. If one wrote back content
// read before the other's write, the other's key would vanish and its count below would not match.
void TestTicketStoreProcesses::twoWritersLoseNothing() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ticket.ini"));
    constexpr int writes = 60;
    QProcess first;
    QProcess second;
    first.start(QStringLiteral(STORETOOL_PATH),
                {QStringLiteral("key-loop"), path, QStringLiteral("A"), QString::number(writes)});
    second.start(QStringLiteral(STORETOOL_PATH),
                 {QStringLiteral("key-loop"), path, QStringLiteral("B"), QString::number(writes)});
    QVERIFY(first.waitForFinished(120000));
    QVERIFY(second.waitForFinished(120000));
    QCOMPARE(first.readAll().trimmed(), QByteArray("ok"));
    QCOMPARE(second.readAll().trimmed(), QByteArray("ok"));

    const TTicketStore store(path);
    for (int i = 1; i <= writes; ++i) {
        QCOMPARE(store.ReadDayCount(QStringLiteral("A-%1").arg(i)), i);
        QCOMPARE(store.ReadDayCount(QStringLiteral("B-%1").arg(i)), i);
    }
    // For 60 writes each that is 121 names: 120 for the keys and one more section.
    QCOMPARE(sectionNames(fileBytes(path)).size(), 2 * writes + 1);
}

// The mode text is the octal mode as the message spells it out. Where folder and file both refuse,
// the folder is the one named.
void TestTicketStoreProcesses::accessDenied_data() {
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QString>("refusing"); // what the message names: the folder or the file
    QTest::addColumn<QString>("modeText");
    QTest::newRow("read-only file in read-only folder") << 0555 << 0444 << "folder"
                                                        << "r-xr-xr-x (0555)";
    QTest::newRow("read-only file") << 0755 << 0444 << "file"
                                    << "r--r--r-- (0444)";
    QTest::newRow("read-only folder") << 0555 << 0644 << "folder"
                                      << "r-xr-xr-x (0555)";
    // The owner may write this file but not read it, and the issue is still refused.
    QTest::newRow("unreadable file") << 0755 << 0200 << "file"
                                     << "-w------- (0200)";
}

// Root normally passes over mode bits, so the write runs in a child without those rights. The
// expected text names root as owner, which ties this test to a run as root.
void TestTicketStoreProcesses::accessDenied() {
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(QString, refusing);
    QFETCH(QString, modeText);
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is missing (util-linux)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ticket.ini"));
    const QByteArray before = "[Ticket]\r\nTag=07.03.2024\r\nNr=11\r\n[07.03.2024]\r\nNr=11\r\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(before);
    file.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)) == 0);
    // Last of the preparations, since a folder without write permission takes no new file. It is
    // opened again after the child has ended.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), mode_t(folderMode)) == 0);

    const ChildResult result =
        runStoreTool({QStringLiteral("issue"), path, QStringLiteral("08.03.2024"), QStringLiteral("12")},
                     withoutFileRights());
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    // Says why: whose the file or folder is, and its mode.
    const QString reason =
        refusing == QLatin1String("folder")
            ? QStringLiteral("Der Ordner %1 gehört dem Konto root und der Gruppe root und hat die "
                             "Rechte %2; das Konto root darf ihn nicht ändern")
                  .arg(dir.path(), modeText)
            : QStringLiteral("Die Datei %1 gehört dem Konto root und der Gruppe root und hat die "
                             "Rechte %2; das Konto root darf sie nicht ändern")
                  .arg(path, modeText);
    // Both values go in with one arg call, so a percent sign within the path or the reason is not
    // taken for a marker.
    QCOMPARE(result.output, QStringLiteral("In %1 kann nicht geschrieben werden: %2").arg(path, reason));
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(fileBytes(path), before);
    QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
}

void TestTicketStoreProcesses::diskFull() {
    QTemporaryDir dir;
    // Declared after dir and therefore destroyed before it.
    const TinyTmpfs tmpfs(dir.path());
    if (!tmpfs.mounted())
        QSKIP("cannot mount a tmpfs here (needs root); disk-full case not run");
    const QString path = dir.filePath(QStringLiteral("ticket.ini"));
    TTicketStore store(path);
    // Written while there is still room, so the failing write has an earlier state to preserve.
    store.WriteIssue(QStringLiteral("07.03.2024"), 11);
    const QByteArray before = fileBytes(path);
    tmpfs.fill();
    try {
        store.WriteIssue(QStringLiteral("08.03.2024"), 12);
        // QFAIL records the failure and returns from the test.
        QFAIL("write on a full disk reported success");
    } catch (const StationError& error) {
        // The file and the cause in words.
        QCOMPARE(error.text(),
                 QStringLiteral("In %1 kann nicht geschrieben werden: Auf dem Datenträger von %1 "
                                "ist kein Speicherplatz mehr frei")
                     .arg(path));
    }
    QCOMPARE(fileBytes(path), before);
    QVERIFY(!QFile::exists(path + QStringLiteral(".tmp")));
    // The same store object that failed to write 12 must still answer 11.
    QCOMPARE(store.ReadCounter(), 11);
}

QTEST_GUILESS_MAIN(TestTicketStoreProcesses)
#include "tst_ticketstore_processes.moc"
