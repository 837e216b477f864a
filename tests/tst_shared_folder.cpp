// The station files in a folder that several accounts share: links planted by
// another account, a store reached through a link, owners, groups and modes,
// and a log reached through a link whose target is missing.
#include "IssueLog.h"
#include "SharedFolder.h"
#include "StationCalendar.h"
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
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr gid_t StationGroup = 4242;
constexpr uid_t Operator = 65533;
constexpr uid_t Manager = 65534;
constexpr uid_t Stranger = 65532; // an account outside the station's group

// Kalvo's issue: the next number of the day under the store's lock, its log
// line first, then the store. The error text, or empty.
QString issueAsKalvo(const QString& store, const QString& logPath, const QDate& day) {
    return errorOf([&] {
        const TIssueLog log(logPath);
        TTicketStore(store).WriteNextIssue(
            day, QDate(),
            [&](const StationCalendar& calendar, const QDate& asked) {
                TTicketStore::Logged logged;
                logged.highest =
                    log.HighestNumberOfDay(calendar, asked, nullptr, nullptr, &logged.highestOwn);
                return logged;
            },
            [&](qint32 number, const StationCalendar& calendar) {
                log.AppendIssue(calendar, QDateTime(day, QTime(20, 0)), number);
            });
    });
}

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
    void foreignModeNotTaken_data();
    void foreignModeNotTaken();
    void refusalNamesOwnerAndMode();
    void newFilesInSharedFolder_data();
    void newFilesInSharedFolder();
    void logThroughDanglingLink_data();
    void logThroughDanglingLink();
    void linkOfAnotherAccount_data();
    void linkOfAnotherAccount();
    void notARegularFile_data();
    void notARegularFile();
    void plantedAtSharedName_data();
    void plantedAtSharedName();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // The station's folder of the group (set-group-ID, the mode given), with
    // a store of the manager's account holding `content` at `storeMode`.
    QString managersStore(mode_t folderMode, const QByteArray& content, mode_t storeMode) const {
        const QByteArray folder = QFile::encodeName(m_dir->path());
        const QString store = path(QStringLiteral("ticket.ini"));
        const QByteArray encoded = QFile::encodeName(store);
        const bool made = ::chown(folder.constData(), 0, StationGroup) == 0 &&
                          ::chmod(folder.constData(), folderMode) == 0 && writeBytes(store, content) &&
                          ::chown(encoded.constData(), Manager, StationGroup) == 0 &&
                          ::chmod(encoded.constData(), storeMode) == 0;
        return made ? store : QString();
    }
    mode_t m_umask = 022;
};

void TestSharedFolder::initTestCase() {
    QVERIFY(std::setlocale(LC_TIME, "de_DE.UTF-8"));
    // The accounts of these tests are no accounts of the system: they count
    // as members of the station's group, here and in the store tool.
    SharedFolder::setStationMembersForTesting({Operator, Manager});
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
    QCOMPARE(error, written ? QString()
                            : writeError(store) +
                                  QStringLiteral(": %1 ist ein Verweis auf eine andere Datei; er wird nicht "
                                                 "verfolgt")
                                      .arg(path(name)));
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
    const QString store = managersStore(02775, Before, 0664);
    QVERIFY(!store.isEmpty());

    const QStringList issue{QStringLiteral("issue"), store, QStringLiteral("08.03.2024"),
                            QStringLiteral("12")};
    const ChildResult result = runStoreTool(issue, writer == 0 ? QStringList() : asAccount(uid_t(writer)));
    QCOMPARE(result.output, QStringLiteral("ok"));
    const struct stat after = statOf(store);
    QCOMPARE(after.st_uid, uid_t(owner));
    QCOMPARE(after.st_gid, StationGroup);
    // The mode another account's file had is not taken: the folder's rule is.
    QCOMPARE(after.st_mode & 07777, mode_t(0660));

    // Every account of the group can still write it.
    for (const uid_t account : {Operator, Manager}) {
        const ChildResult next = runStoreTool(
            {QStringLiteral("issue"), store, QStringLiteral("08.03.2024"), QString::number(13 + account % 2)},
            asAccount(account));
        QCOMPARE(next.output, QStringLiteral("ok"));
    }
    QCOMPARE(statOf(store).st_gid, StationGroup);
    QCOMPARE(statOf(store).st_mode & 07777, mode_t(0660));
    QCOMPARE(TTicketStore(store).ReadDayCount(QStringLiteral("07.03.2024")), 11);
}

void TestSharedFolder::foreignModeNotTaken_data() {
    QTest::addColumn<int>("writer");
    QTest::newRow("the next writer is root") << 0;
    QTest::newRow("the next writer is another member") << int(Operator);
}

void TestSharedFolder::foreignModeNotTaken() {
    QFETCH(int, writer);
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is missing (util-linux)");
    // The package's store folder; a member left the store set-user-ID,
    // executable and writable for all, with a script line in it.
    const QString store = managersStore(02770, "#!/bin/sh\r\n" + Before, 06777);
    QVERIFY(!store.isEmpty());

    const ChildResult result =
        runStoreTool({QStringLiteral("issue"), store, QStringLiteral("08.03.2024"), QStringLiteral("12")},
                     writer == 0 ? QStringList() : asAccount(uid_t(writer)));
    QCOMPARE(result.output, QStringLiteral("ok"));
    // The lines stay (the store keeps what it does not know); the mode is the folder's.
    QVERIFY(fileBytes(store).startsWith("#!/bin/sh\r\n"));
    QCOMPARE(statOf(store).st_mode & 07777, mode_t(0660));
    QCOMPARE(statOf(store).st_gid, StationGroup);
    QCOMPARE(statOf(store + QStringLiteral(".lock")).st_mode & 07777, mode_t(0660));
}

void TestSharedFolder::refusalNamesOwnerAndMode() {
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is missing (util-linux)");
    // The manager's account left the store writable for itself alone: the
    // operator is told why the store cannot be written.
    const QString store = managersStore(02770, Before, 0644);
    QVERIFY(!store.isEmpty());
    const ChildResult result =
        runStoreTool({QStringLiteral("issue"), store, QStringLiteral("08.03.2024"), QStringLiteral("12")},
                     asAccount(Operator));
    QCOMPARE(result.exitCode, 1);
    // The accounts and the group by their names where the system has them.
    const auto account = [](uid_t uid) {
        const passwd* entry = ::getpwuid(uid);
        return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
    };
    const group* stationGroup = ::getgrgid(StationGroup);
    const QString groupName =
        stationGroup ? QString::fromLocal8Bit(stationGroup->gr_name) : QString::number(StationGroup);
    QCOMPARE(result.output,
             writeError(store) +
                 QStringLiteral(": Die Datei %1 gehört dem Konto %2 und der Gruppe %3 und hat die "
                                "Rechte rw-r--r-- (0644); das Konto %4 darf sie nicht ändern")
                     .arg(store, account(Manager), groupName, account(Operator)));
    QCOMPARE(fileBytes(store), Before);
}

void TestSharedFolder::newFilesInSharedFolder_data() {
    QTest::addColumn<bool>("sharedGroup");
    QTest::addColumn<int>("mode");
    QTest::newRow("set-group-ID folder") << true << 0660;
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
    QTest::newRow("target folder missing")
        << false << QStringLiteral("Ungültiger Dateiname: Den Ordner @/logs gibt es nicht");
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
    QCOMPARE(errorOf([&] { issueLog.EnsureExists(); }), error.replace(QLatin1Char('@'), m_dir->path()));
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

void TestSharedFolder::linkOfAnotherAccount_data() {
    QTest::addColumn<QString>("name");      // the station file the link stands at
    QTest::addColumn<QString>("command");   // what the manager's account does
    QTest::addColumn<int>("linkOwner");     // who made the link
    QTest::addColumn<int>("folderMode");    // of the station folder, root:group
    QTest::addColumn<bool>("victimExists"); // the link's target, a file of the manager's
    QTest::addColumn<bool>("followed");
    const int operatorAccount = int(Operator);
    const int managerAccount = int(Manager);
    QTest::newRow("store, by the operator") << "ticket.ini"
                                            << "issue" << operatorAccount << 02775 << true << false;
    QTest::newRow("store, PIN change") << "ticket.ini"
                                       << "pin" << operatorAccount << 02775 << true << false;
    QTest::newRow("store, folder writable for all") << "ticket.ini"
                                                    << "issue" << operatorAccount << 0777 << true << false;
    QTest::newRow("log, appended") << "data.sys"
                                   << "append" << operatorAccount << 02775 << true << false;
    QTest::newRow("log to a missing file, made at a load")
        << "data.sys"
        << "ensure" << operatorAccount << 02775 << false << false;
    QTest::newRow("log, read") << "data.sys"
                               << "read" << operatorAccount << 02775 << true << false;
    QTest::newRow("store, by root") << "ticket.ini"
                                    << "issue" << 0 << 02775 << true << true;
    QTest::newRow("log, by root") << "data.sys"
                                  << "append" << 0 << 02775 << true << true;
    QTest::newRow("store, by the manager's own account")
        << "ticket.ini"
        << "issue" << managerAccount << 02775 << true << true;
    // Nobody but root may change this folder, so nobody else can have put it there.
    QTest::newRow("store, folder of root alone") << "ticket.ini"
                                                 << "issue" << operatorAccount << 0755 << true << true;
}

void TestSharedFolder::linkOfAnotherAccount() {
    QFETCH(QString, name);
    QFETCH(QString, command);
    QFETCH(int, linkOwner);
    QFETCH(int, folderMode);
    QFETCH(bool, victimExists);
    QFETCH(bool, followed);
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is missing (util-linux)");
    // The station folder of the group, and the manager's home elsewhere.
    QVERIFY(QDir().mkdir(path(QStringLiteral("station"))));
    QVERIFY(QDir().mkdir(path(QStringLiteral("home"))));
    const QByteArray station = QFile::encodeName(path(QStringLiteral("station")));
    const QByteArray home = QFile::encodeName(path(QStringLiteral("home")));
    QVERIFY(::chown(station.constData(), 0, StationGroup) == 0);
    QVERIFY(::chmod(station.constData(), mode_t(folderMode)) == 0);
    QVERIFY(::chown(home.constData(), Manager, Manager) == 0);
    QVERIFY(::chmod(home.constData(), 0755) == 0);
    const QString victim = path(QStringLiteral("home/.bashrc"));
    const QByteArray victimBytes = "export EDITOR=nano\n";
    if (victimExists) {
        QVERIFY(writeBytes(victim, victimBytes));
        QVERIFY(::chown(QFile::encodeName(victim).constData(), Manager, Manager) == 0);
    }
    const QString link = path(QStringLiteral("station/") + name);
    QVERIFY(QFile::link(victim, link));
    QVERIFY(::lchown(QFile::encodeName(link).constData(), uid_t(linkOwner), StationGroup) == 0);

    QStringList arguments{command, link};
    if (command == QLatin1String("issue"))
        arguments << QStringLiteral("08.03.2024") << QStringLiteral("1");
    else if (command == QLatin1String("pin") || command == QLatin1String("append"))
        arguments << QStringLiteral("1234");
    const ChildResult result = runStoreTool(arguments, asAccount(Manager));

    const QString refusal =
        QStringLiteral(
            "%1 ist ein Verweis, den ein anderes Benutzerkonto angelegt hat; er wird nicht verfolgt")
            .arg(link);
    if (followed) {
        QVERIFY2(result.exitCode == 0, qPrintable(result.output));
        QVERIFY(fileBytes(victim) != victimBytes);
        return;
    }
    QVERIFY2(result.exitCode == 1, qPrintable(result.output));
    QVERIFY2(result.output.contains(refusal), qPrintable(result.output));
    // The manager's file is as it was, or still missing, and nothing of the
    // station appeared beside it.
    QCOMPARE(QFile::exists(victim), victimExists);
    if (victimExists)
        QCOMPARE(fileBytes(victim), victimBytes);
    QCOMPARE(
        QDir(path(QStringLiteral("home"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        victimExists ? QStringList{QStringLiteral(".bashrc")} : QStringList());
    QVERIFY(isLink(link));
}

void TestSharedFolder::notARegularFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("refused"); // the name the message gives
    for (const char* command : {"issue", "pin"}) {
        QTest::addRow("FIFO at ticket.ini, %s", command) << "ticket.ini" << command << "ticket.ini";
        QTest::addRow("FIFO at the lock, %s", command) << "ticket.ini.lock" << command << "ticket.ini.lock";
    }
    for (const char* command : {"ensure", "append", "read"})
        QTest::addRow("FIFO at data.sys, %s", command) << "data.sys" << command << "data.sys";
}

void TestSharedFolder::notARegularFile() {
    QFETCH(QString, name);
    QFETCH(QString, command);
    QFETCH(QString, refused);
    QCOMPARE(::mkfifo(QFile::encodeName(path(name)).constData(), 0666), 0);
    const QString target = command == QLatin1String("issue") || command == QLatin1String("pin")
                               ? path(QStringLiteral("ticket.ini"))
                               : path(QStringLiteral("data.sys"));
    QStringList arguments{command, target};
    if (command == QLatin1String("issue"))
        arguments << QStringLiteral("08.03.2024") << QStringLiteral("1");
    else if (command != QLatin1String("ensure") && command != QLatin1String("read"))
        arguments << QStringLiteral("1");
    // A FIFO opened to be read or written waits for its other end: the child
    // ends only if nothing here opens it that way.
    const ChildResult result = runStoreTool(arguments);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.output.contains(
                 QStringLiteral("%1 ist keine gewöhnliche Datei und wird nicht geöffnet").arg(path(refused))),
             qPrintable(result.output));
}

QTEST_GUILESS_MAIN(TestSharedFolder)
void TestSharedFolder::plantedAtSharedName_data() {
    QTest::addColumn<QString>("name");    // the station file where something is planted
    QTest::addColumn<QString>("planted"); // what lies there
    QTest::addColumn<QString>("cause");   // what the message says about it
    const QString secondName = QStringLiteral("hat mehrere Namen");
    const QString stranger = QStringLiteral("gehört dem Konto");
    const QString link = QStringLiteral("ist ein Verweis");
    const QString notRegular = QStringLiteral("ist keine gewöhnliche Datei");
    for (const QString name : {QStringLiteral("ticket.ini"), QStringLiteral("ticket.ini.lock")}) {
        QTest::addRow("%s: hard link to the log", qPrintable(name)) << name << "hardlink-log" << secondName;
        QTest::addRow("%s: hard link to a stranger's file", qPrintable(name))
            << name << "hardlink-stranger" << secondName;
    }
    QTest::newRow("data.sys: hard link to a stranger's file") << "data.sys"
                                                              << "hardlink-stranger" << secondName;
    for (const QString name :
         {QStringLiteral("ticket.ini"), QStringLiteral("ticket.ini.lock"), QStringLiteral("data.sys")}) {
        QTest::addRow("%s: a member's symbolic link", qPrintable(name)) << name << "symlink" << link;
        QTest::addRow("%s: FIFO", qPrintable(name)) << name << "fifo" << notRegular;
        QTest::addRow("%s: a stranger's file", qPrintable(name)) << name << "stranger" << stranger;
    }
}

void TestSharedFolder::plantedAtSharedName() {
    QFETCH(QString, name);
    QFETCH(QString, planted);
    QFETCH(QString, cause);
    // The station's folder of the group, written by its members; the log
    // of the day and its store agree (3 numbers).
    const QByteArray folder = QFile::encodeName(m_dir->path());
    QVERIFY(::chown(folder.constData(), 0, StationGroup) == 0);
    QVERIFY(::chmod(folder.constData(), 02775) == 0);
    const QString store = path(QStringLiteral("ticket.ini"));
    const QString log = path(QStringLiteral("data.sys"));
    const QByteArray logBytes = "08.03.2024 19:00:00 1\r\n08.03.2024 19:00:01 2\r\n08.03.2024 19:00:02 3\r\n";
    QVERIFY(writeBytes(store, "[Ticket]\r\nTag=08.03.2024\r\nNr=3\r\n[08.03.2024]\r\nNr=3\r\n"));
    QVERIFY(writeBytes(log, logBytes));
    // A stranger's file elsewhere (mode 0666: the stranger may change it).
    QVERIFY(QDir().mkdir(path(QStringLiteral("home"))));
    const QString strangers = path(QStringLiteral("home/own"));
    QVERIFY(writeBytes(strangers, name == QLatin1String("data.sys") ? logBytes : QByteArray()));
    QVERIFY(::chown(QFile::encodeName(strangers).constData(), Stranger, Stranger) == 0);
    QVERIFY(::chmod(QFile::encodeName(strangers).constData(), 0666) == 0);

    const QString at = path(name);
    const QByteArray atName = QFile::encodeName(at);
    QFile::remove(at);
    if (planted == QLatin1String("hardlink-log")) {
        QVERIFY(::link(QFile::encodeName(log).constData(), atName.constData()) == 0);
    } else if (planted == QLatin1String("hardlink-stranger")) {
        QVERIFY(::link(QFile::encodeName(strangers).constData(), atName.constData()) == 0);
    } else if (planted == QLatin1String("symlink")) {
        QVERIFY(::symlink(QFile::encodeName(strangers).constData(), atName.constData()) == 0);
        QVERIFY(::lchown(atName.constData(), Operator, StationGroup) == 0);
    } else if (planted == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(atName.constData(), 0660) == 0);
    } else if (planted == QLatin1String("stranger")) {
        // Moved in by a member from where the stranger left it for them.
        QVERIFY(
            writeBytes(at, name == QLatin1String("data.sys") ? logBytes
                           : name == QLatin1String("ticket.ini")
                               ? QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=3\r\n[08.03.2024]\r\nNr=3\r\n")
                               : QByteArray()));
        QVERIFY(::chown(atName.constData(), Stranger, Stranger) == 0);
        QVERIFY(::chmod(atName.constData(), 0666) == 0);
    }
    const QByteArray strangersBefore = fileBytes(strangers);
    const bool fifo = planted == QLatin1String("fifo");
    const QByteArray plantedBefore = fifo ? QByteArray() : fileBytes(at);

    const QString error = issueAsKalvo(store, log, QDate(2024, 3, 8));
    // Refused, naming the file and why.
    QVERIFY2(error.contains(at + QLatin1Char(' ')) || error.contains(at + QLatin1Char(';')),
             qPrintable(error));
    QVERIFY2(error.contains(cause), qPrintable(error));
    // Nothing written: the log as it was, the store's count with it, the
    // stranger's file untouched.
    if (!fifo) {
        QCOMPARE(fileBytes(at), plantedBefore);
        QCOMPARE(fileBytes(log), logBytes);
    }
    QCOMPARE(fileBytes(strangers), strangersBefore);
    if (name != QLatin1String("ticket.ini"))
        QCOMPARE(TTicketStore(store).ReadDayCount(QDate(2024, 3, 8)), 3);
}

#include "tst_shared_folder.moc"
