// The station files in a folder that several accounts share: links planted by
// another account, a store reached through a link, owners, groups and modes,
// and a log reached through a link whose target is missing.
#include "DurableFile.h"
#include "IssueLog.h"
#include "StationError.h"
#include "TestFiles.h"
#include "TicketStore.h"
#include "childprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr gid_t StationGroup = 4242;
constexpr uid_t Operator = 65533;
constexpr uid_t Manager = 65534;

const QByteArray Before = "[Ticket]\r\nTag=07.03.2024\r\nNr=11\r\n[07.03.2024]\r\nNr=11\r\n";

struct stat statOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

bool isLink(const QString& path) {
    return S_ISLNK(statOf(path).st_mode);
}

// Runs the store tool as another account of the station's group.
QStringList asAccount(uid_t uid, gid_t gid = StationGroup) {
    return {QStandardPaths::findExecutable(QStringLiteral("setpriv")), QStringLiteral("--reuid=%1").arg(uid),
            QStringLiteral("--regid=%1").arg(gid), QStringLiteral("--clear-groups")};
}

QString writeError(const QString& path) {
    return QStringLiteral("In %1 kann nicht geschrieben werden").arg(path);
}
} // namespace

class TestSharedFolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void plantedLink_data();
    void plantedLink();
    void linkedStore_data();
    void linkedStore();
    void attributesKept_data();
    void attributesKept();
    void newFilesInSharedFolder_data();
    void newFilesInSharedFolder();
    void logThroughDanglingLink_data();
    void logThroughDanglingLink();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& name) const { return m_dir->filePath(name); }
    mode_t m_umask = 022;
};

void TestSharedFolder::initTestCase() {
    QVERIFY(std::setlocale(LC_TIME, "de_DE.UTF-8"));
    m_umask = ::umask(022);
}

void TestSharedFolder::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // Other accounts must reach the folder.
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
}

void TestSharedFolder::cleanup() {
    m_dir.reset();
    ::umask(m_umask);
}

void TestSharedFolder::plantedLink_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("victimExists");
    QTest::addColumn<bool>("written");
    QTest::newRow("temporary name") << "ticket.ini.tmp" << true << true;
    QTest::newRow("lock name") << "ticket.ini.lock" << true << false;
    QTest::newRow("lock name, missing target") << "ticket.ini.lock" << false << false;
}

void TestSharedFolder::plantedLink() {
    QFETCH(QString, name);
    QFETCH(bool, victimExists);
    QFETCH(bool, written);
    const QString store = path(QStringLiteral("ticket.ini"));
    QVERIFY(writeBytes(store, Before));
    // Another account's file elsewhere, and a link to it at one of our names.
    QVERIFY(QDir().mkdir(path(QStringLiteral("elsewhere"))));
    const QString victim = path(QStringLiteral("elsewhere/victim"));
    const QByteArray victimBytes("\0\0\0\0\0\0\0\0precious", 16);
    if (victimExists) {
        QVERIFY(writeBytes(victim, victimBytes));
        QVERIFY(::chmod(QFile::encodeName(victim).constData(), 0600) == 0);
    }
    QVERIFY(QFile::link(victim, path(name)));

    const QString error = errorOf([&] { TTicketStore(store).WriteIssue(QStringLiteral("08.03.2024"), 12); });
    QCOMPARE(error, written ? QString() : writeError(store));
    QCOMPARE(TTicketStore(store).ReadCounter(), written ? 12 : 11);
    if (!written)
        QCOMPARE(fileBytes(store), Before);
    // The target was neither written, created nor opened up.
    QCOMPARE(QFile::exists(victim), victimExists);
    if (victimExists) {
        QCOMPARE(fileBytes(victim), victimBytes);
        QCOMPARE(statOf(victim).st_mode & 07777, mode_t(0600));
    }
    QVERIFY(isLink(path(name)));
    // No temporary file left behind.
    const QStringList left = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& file : left)
        QVERIFY2(!file.contains(QLatin1String(".tmp-")), qPrintable(file));
}

void TestSharedFolder::linkedStore_data() {
    QTest::addColumn<QString>("linkTarget");
    QTest::addColumn<QString>("realFile");
    QTest::addColumn<bool>("realExists");
    QTest::newRow("relative link") << "real/ticket.ini"
                                   << "real/ticket.ini" << true;
    QTest::newRow("absolute link") << "@/real/ticket.ini"
                                   << "real/ticket.ini" << true;
    QTest::newRow("link to a link") << "hop.ini"
                                    << "real/ticket.ini" << true;
    QTest::newRow("link whose target is missing") << "real/ticket.ini"
                                                  << "real/ticket.ini" << false;
}

void TestSharedFolder::linkedStore() {
    QFETCH(QString, linkTarget);
    QFETCH(QString, realFile);
    QFETCH(bool, realExists);
    QVERIFY(QDir().mkdir(path(QStringLiteral("real"))));
    if (realExists)
        QVERIFY(writeBytes(path(realFile), Before));
    QVERIFY(QFile::link(QStringLiteral("real/ticket.ini"), path(QStringLiteral("hop.ini"))));
    const QString link = path(QStringLiteral("ticket.ini"));
    linkTarget.replace(QLatin1Char('@'), m_dir->path());
    QVERIFY(::symlink(QFile::encodeName(linkTarget).constData(), QFile::encodeName(link).constData()) == 0);

    TTicketStore(link).WriteIssue(QStringLiteral("08.03.2024"), 12);
    TTicketStore(link).WriteIssue(QStringLiteral("08.03.2024"), 13);

    // The link is still a link, and every path sees the one file.
    QVERIFY(isLink(link));
    QCOMPARE(TTicketStore(path(realFile)).ReadCounter(), 13);
    QCOMPARE(TTicketStore(link).ReadCounter(), 13);
    QCOMPARE(TTicketStore(path(realFile)).ReadDayCount(QStringLiteral("08.03.2024")), 13);
    if (realExists)
        QCOMPARE(TTicketStore(link).ReadDayCount(QStringLiteral("07.03.2024")), 11);
    // The lock lies beside the file, so writers through any path exclude each other.
    QVERIFY(QFile::exists(path(realFile) + QStringLiteral(".lock")));
    QVERIFY(!QFile::exists(link + QStringLiteral(".lock")));
}

void TestSharedFolder::attributesKept_data() {
    QTest::addColumn<int>("writer");
    QTest::addColumn<int>("owner");
    QTest::newRow("written by root") << 0 << int(Manager);
    QTest::newRow("written by another account of the group") << int(Operator) << int(Operator);
}

void TestSharedFolder::attributesKept() {
    QFETCH(int, writer);
    QFETCH(int, owner);
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is missing (util-linux)");
    // A station folder of the group, with the store of the manager's account.
    const QByteArray folder = QFile::encodeName(m_dir->path());
    QVERIFY(::chown(folder.constData(), 0, StationGroup) == 0);
    QVERIFY(::chmod(folder.constData(), 02775) == 0);
    const QString store = path(QStringLiteral("ticket.ini"));
    QVERIFY(writeBytes(store, Before));
    QVERIFY(::chown(QFile::encodeName(store).constData(), Manager, StationGroup) == 0);
    QVERIFY(::chmod(QFile::encodeName(store).constData(), 0664) == 0);

    const QStringList issue{QStringLiteral("issue"), store, QStringLiteral("08.03.2024"),
                            QStringLiteral("12")};
    const ChildResult result = runStoreTool(issue, writer == 0 ? QStringList() : asAccount(uid_t(writer)));
    QCOMPARE(result.output, QStringLiteral("ok"));
    const struct stat after = statOf(store);
    QCOMPARE(after.st_uid, uid_t(owner));
    QCOMPARE(after.st_gid, StationGroup);
    QCOMPARE(after.st_mode & 07777, mode_t(0664));

    // Every account of the group can still write it.
    for (const uid_t account : {Operator, Manager}) {
        const ChildResult next = runStoreTool(
            {QStringLiteral("issue"), store, QStringLiteral("08.03.2024"), QString::number(13 + account % 2)},
            asAccount(account));
        QCOMPARE(next.output, QStringLiteral("ok"));
    }
    QCOMPARE(statOf(store).st_gid, StationGroup);
    QCOMPARE(statOf(store).st_mode & 07777, mode_t(0664));
    QCOMPARE(TTicketStore(store).ReadDayCount(QStringLiteral("07.03.2024")), 11);
}

void TestSharedFolder::newFilesInSharedFolder_data() {
    QTest::addColumn<bool>("sharedGroup");
    QTest::addColumn<int>("mode");
    QTest::newRow("set-group-ID folder") << true << 0664;
    QTest::newRow("folder of one account") << false << 0644;
}

void TestSharedFolder::newFilesInSharedFolder() {
    QFETCH(bool, sharedGroup);
    QFETCH(int, mode);
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is missing (util-linux)");
    const QByteArray folder = QFile::encodeName(m_dir->path());
    QVERIFY(::chown(folder.constData(), 0, StationGroup) == 0);
    QVERIFY(::chmod(folder.constData(), sharedGroup ? 02777 : 0777) == 0);
    const QString store = path(QStringLiteral("ticket.ini"));
    const QString log = path(QStringLiteral("data.sys"));

    // The operator's first issue creates the store, its lock and the log (umask 022).
    const QStringList account = asAccount(Operator, 100);
    QCOMPARE(runStoreTool({QStringLiteral("ensure"), log}, account).output, QStringLiteral("ok"));
    QCOMPARE(runStoreTool({QStringLiteral("issue"), store, QStringLiteral("08.03.2024"), QStringLiteral("1")},
                          account)
                 .output,
             QStringLiteral("ok"));
    for (const QString& file : {store, store + QStringLiteral(".lock"), log}) {
        const struct stat info = statOf(file);
        QVERIFY2(S_ISREG(info.st_mode), qPrintable(file));
        QCOMPARE(info.st_mode & 07777, mode_t(mode));
        QCOMPARE(info.st_gid, sharedGroup ? StationGroup : gid_t(100));
    }
    if (!sharedGroup)
        return;
    // The manager's account, in the group only, writes all of them.
    const QStringList manager = asAccount(Manager);
    QCOMPARE(runStoreTool({QStringLiteral("append"), log, QStringLiteral("2")}, manager).output,
             QStringLiteral("ok"));
    QCOMPARE(runStoreTool({QStringLiteral("pin"), store, QStringLiteral("1234")}, manager).output,
             QStringLiteral("ok"));
    QCOMPARE(TTicketStore(store).ReadPinValue(), QStringLiteral("1234"));
    QCOMPARE(TTicketStore(store).ReadCounter(), 1);
}

void TestSharedFolder::logThroughDanglingLink_data() {
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("error");
    QTest::newRow("target folder exists") << true << QString();
    QTest::newRow("target folder missing") << false << QStringLiteral("Ungültiger Dateiname");
}

void TestSharedFolder::logThroughDanglingLink() {
    QFETCH(bool, folderExists);
    QFETCH(QString, error);
    QVERIFY(QDir().mkdir(path(QStringLiteral("program"))));
    if (folderExists)
        QVERIFY(QDir().mkdir(path(QStringLiteral("logs"))));
    const QString log = path(QStringLiteral("program/data.sys"));
    QVERIFY(QFile::link(QStringLiteral("../logs/data.sys"), log));

    const TIssueLog issueLog(log);
    QCOMPARE(errorOf([&] { issueLog.EnsureExists(); }), error);
    if (!folderExists)
        return;
    QVERIFY(isLink(log));
    QCOMPARE(QFileInfo(path(QStringLiteral("logs/data.sys"))).size(), 0);
    issueLog.AppendIssue(QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9)), 1);
    QCOMPARE(fileBytes(path(QStringLiteral("logs/data.sys"))), QByteArray("08.03.2024 14:05:09 1\r\n"));
    // An existing target is left as it is.
    issueLog.EnsureExists();
    QCOMPARE(issueLog.ReadAll(), QStringList{QStringLiteral("08.03.2024 14:05:09 1")});
}

QTEST_GUILESS_MAIN(TestSharedFolder)
#include "tst_shared_folder.moc"
