#include "IssueLog.h"
#include "StationError.h"
#include "TestFiles.h"
#include "childprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Holds an advisory lock on a file as the other program would.
class HeldLock {
public:
    HeldLock(const QString& path, int operation)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY)) {
        m_locked = m_fd >= 0 && ::flock(m_fd, operation | LOCK_NB) == 0;
    }
    ~HeldLock() { ::close(m_fd); }
    bool locked() const { return m_locked; }

private:
    int m_fd;
    bool m_locked = false;
};
} // namespace

class TestIssueLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(std::setlocale(LC_TIME, "de_DE.UTF-8")); }
    void init();
    void ensureCreatesEmptyFile();
    void ensureLeavesExistingFile();
    void ensureOnFolderOfThatName();
    void ensureInMissingFolder();
    void appendLines_data();
    void appendLines();
    void appendJoinsUnendedLine();
    void appendToMissingFileFails();
    void appendWhileBeingRead();
    void readWhileBeingAppended();
    void readAllLines();
    void readMissingFile();
    void accessDenied();
    void diskFull();

private:
    QTemporaryDir* m_dir = nullptr;
    QString m_path;
};

void TestIssueLog::init() {
    delete m_dir;
    m_dir = new QTemporaryDir;
    m_path = m_dir->filePath(QStringLiteral("data.sys"));
}

void TestIssueLog::ensureCreatesEmptyFile() {
    TIssueLog(m_path).EnsureExists();
    QVERIFY(QFile::exists(m_path));
    QCOMPARE(QFileInfo(m_path).size(), 0);
}

void TestIssueLog::ensureLeavesExistingFile() {
    writeBytes(m_path, "08.03.2024 14:05:09 57\r\nhand edit");
    TIssueLog(m_path).EnsureExists();
    QCOMPARE(fileBytes(m_path), QByteArray("08.03.2024 14:05:09 57\r\nhand edit"));
}

void TestIssueLog::ensureOnFolderOfThatName() {
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("data.sys")));
    QCOMPARE(errorOf([&] { TIssueLog(m_path).EnsureExists(); }), QStringLiteral("Dateizugriff verweigert"));
}

void TestIssueLog::ensureInMissingFolder() {
    const QString path = m_dir->filePath(QStringLiteral("gone/data.sys"));
    QCOMPARE(errorOf([&] { TIssueLog(path).EnsureExists(); }), QStringLiteral("Ungültiger Dateiname"));
}

void TestIssueLog::appendLines_data() {
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("afternoon") << QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9)) << 57
                               << QByteArray("08.03.2024 14:05:09 57\r\n");
    QTest::newRow("half a second past midnight")
        << QDateTime(QDate(2024, 3, 9), QTime(0, 0, 0, 500)) << 1 << QByteArray("09.03.2024 1\r\n");
    QTest::newRow("last second") << QDateTime(QDate(2024, 3, 9), QTime(23, 59, 59)) << 105
                                 << QByteArray("09.03.2024 23:59:59 105\r\n");
    QTest::newRow("negative") << QDateTime(QDate(2024, 3, 9), QTime(10, 0, 0)) << -3
                              << QByteArray("09.03.2024 10:00:00 -3\r\n");
}

void TestIssueLog::appendLines() {
    QFETCH(QDateTime, moment);
    QFETCH(int, number);
    QFETCH(QByteArray, line);
    const TIssueLog log(m_path);
    log.EnsureExists();
    log.AppendIssue(moment, number);
    QCOMPARE(fileBytes(m_path), line);
    log.AppendIssue(moment, number);
    QCOMPARE(fileBytes(m_path), line + line);
}

void TestIssueLog::appendJoinsUnendedLine() {
    writeBytes(m_path, "note");
    TIssueLog(m_path).AppendIssue(QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9)), 1);
    QCOMPARE(fileBytes(m_path), QByteArray("note08.03.2024 14:05:09 1\r\n"));
}

void TestIssueLog::appendToMissingFileFails() {
    QCOMPARE(errorOf([&] { TIssueLog(m_path).AppendIssue(QDateTime::currentDateTime(), 1); }),
             QStringLiteral("Datei nicht gefunden"));
    QVERIFY(!QFile::exists(m_path));
    TIssueLog(m_path).EnsureExists();
    QCOMPARE(QFileInfo(m_path).size(), 0);
}

void TestIssueLog::appendWhileBeingRead() {
    writeBytes(m_path, "x\r\n");
    const HeldLock reader(m_path, LOCK_SH);
    QVERIFY(reader.locked());
    QCOMPARE(errorOf([&] { TIssueLog(m_path).AppendIssue(QDateTime::currentDateTime(), 1); }),
             QStringLiteral("E/A-Fehler 32"));
    QCOMPARE(fileBytes(m_path), QByteArray("x\r\n"));
    // Readers do not keep each other out.
    QCOMPARE(TIssueLog(m_path).ReadAll(), QStringList{QStringLiteral("x")});
}

void TestIssueLog::readWhileBeingAppended() {
    writeBytes(m_path, "x\r\n");
    const HeldLock writer(m_path, LOCK_EX);
    QVERIFY(writer.locked());
    QCOMPARE(errorOf([&] { TIssueLog(m_path).ReadAll(); }),
             QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(m_path));
}

void TestIssueLog::readAllLines() {
    writeBytes(m_path, "08.03.2024 14:05:09 57\r\n09.03.2024 1\r\nlast without end");
    QCOMPARE(TIssueLog(m_path).ReadAll(),
             (QStringList{QStringLiteral("08.03.2024 14:05:09 57"), QStringLiteral("09.03.2024 1"),
                          QStringLiteral("last without end")}));
    writeBytes(m_path, QByteArray());
    QCOMPARE(TIssueLog(m_path).ReadAll(), QStringList());
}

void TestIssueLog::readMissingFile() {
    QCOMPARE(errorOf([&] { TIssueLog(m_path).ReadAll(); }),
             QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(m_path));
}

void TestIssueLog::accessDenied() {
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is missing (util-linux)");
    writeBytes(m_path, "x\r\n");
    QVERIFY(::chmod(QFile::encodeName(m_path).constData(), 0444) == 0);
    ChildResult result =
        runStoreTool({QStringLiteral("append"), m_path, QStringLiteral("5")}, withoutFileRights());
    QCOMPARE(result.output, QStringLiteral("Dateizugriff verweigert"));
    QCOMPARE(fileBytes(m_path), QByteArray("x\r\n"));

    // A program folder that may not be written: the log cannot be created.
    const QString folder = m_dir->filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    result =
        runStoreTool({QStringLiteral("ensure"), folder + QStringLiteral("/data.sys")}, withoutFileRights());
    QCOMPARE(result.output, QStringLiteral("Dateizugriff verweigert"));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/data.sys")));
}

void TestIssueLog::diskFull() {
    const TinyTmpfs tmpfs(m_dir->path());
    if (!tmpfs.mounted())
        QSKIP("cannot mount a tmpfs here (needs root); disk-full case not run");
    const TIssueLog log(m_path);
    // A log that fills its storage pages exactly, so the next line needs a new one.
    QByteArray full;
    while (full.size() < 4096 - 24)
        full += "08.03.2024 14:05:09 57\r\n";
    full += QByteArray(4096 - full.size() - 2, 'x') + "\r\n";
    writeBytes(m_path, full);
    tmpfs.fill();
    const QByteArray before = fileBytes(m_path);
    QCOMPARE(errorOf([&] { log.AppendIssue(QDateTime(QDate(2024, 3, 8), QTime(14, 5, 10)), 2); }),
             QStringLiteral("E/A-Fehler 112"));
    QCOMPARE(fileBytes(m_path), before);
    // The file was closed: once there is room again, the next append works.
    QFile(m_dir->filePath(QStringLiteral("filler"))).remove();
    log.AppendIssue(QDateTime(QDate(2024, 3, 8), QTime(14, 5, 11)), 3);
    QCOMPARE(fileBytes(m_path), before + "08.03.2024 14:05:11 3\r\n");
}

QTEST_GUILESS_MAIN(TestIssueLog)
#include "tst_issuelog.moc"
