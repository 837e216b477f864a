#include "FileErrorText.h"
#include "IssueLog.h"
#include "PeriodOverview.h"
#include "RegionalDate.h"
#include "StationCalendar.h"
#include "StationError.h"
#include "TestFiles.h"
#include "childprocess.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <fcntl.h>
#include <grp.h>
#include <numeric>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Holds an advisory lock on a file as the other program would.
class HeldLock {
public:
    // A flock lock belongs to one opening of the file, not to the process, so this test can stand
    // in its own way when the same file is opened again. Opening for reading is enough for a
    // shared and for an exclusive lock.
    HeldLock(const QString& path, int operation)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY)) {
        // LOCK_NB makes a lock that cannot be had fail at once instead of hanging the test;
        // callers check locked() before they rely on it.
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
    void readFailureSaysWhy_data();
    void readFailureSaysWhy();
    void readAllLines();
    void accessDenied();
    void diskFull();
    void causesInGermanUnderAnySetting_data();
    void oddLinesReadAlike_data();
    void oddLinesReadAlike();
    void causesInGermanUnderAnySetting();
    void highestNumberOfDay_data();
    void highestNumberOfDay();
    void highestNumberUnderOtherFormats_data();
    void highestNumberUnderOtherFormats();
    void highestNumberReadsOnlyTheEnd_data();
    void highestNumberReadsOnlyTheEnd();
    void markReadsOnlyWhatWasAppended();

private:
    QTemporaryDir* m_dir = nullptr;
    QString m_path;
};

// Qt Test calls this before each test row. Deleting the old QTemporaryDir removes its folder with
// all files; on the first call the pointer is null and nothing happens. m_path names a file that
// does not exist yet, which the tests of a missing log count on.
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
    // Refused, naming the file: the log cannot be made there.
    QCOMPARE(errorOf([&] { TIssueLog(m_path).EnsureExists(); }),
             QStringLiteral("%1 ist keine gewöhnliche Datei und wird nicht geöffnet").arg(m_path));
}

void TestIssueLog::ensureInMissingFolder() {
    const QString path = m_dir->filePath(QStringLiteral("gone/data.sys"));
    QCOMPARE(errorOf([&] { TIssueLog(path).EnsureExists(); }),
             QStringLiteral("Ungültiger Dateiname: Den Ordner %1 gibt es nicht")
                 .arg(m_dir->filePath(QStringLiteral("gone"))));
}

void TestIssueLog::appendLines_data() {
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("afternoon") << QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9)) << 57
                               << QByteArray("08.03.2024 14:05:09 57\r\n");
    // In the first second of a day the stamp is the date alone, and the milliseconds do not count:
    // 00:00:00.500 gives "09.03.2024 1". Readers must therefore take lines of two fields as well
    // as of three.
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
    // The append starts right after the last byte and adds no line end first, so the stamp joins
    // the text.
    writeBytes(m_path, "note");
    TIssueLog(m_path).AppendIssue(QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9)), 1);
    QCOMPARE(fileBytes(m_path), QByteArray("note08.03.2024 14:05:09 1\r\n"));
}

// Appending does not create the log: EnsureExists() has to come first, and a failed append leaves
// no empty file behind.
void TestIssueLog::appendToMissingFileFails() {
    QCOMPARE(errorOf([&] { TIssueLog(m_path).AppendIssue(QDateTime::currentDateTime(), 1); }),
             QStringLiteral("Datei nicht gefunden: Die Datei %1 gibt es nicht").arg(m_path));
    QVERIFY(!QFile::exists(m_path));
    TIssueLog(m_path).EnsureExists();
    QCOMPARE(QFileInfo(m_path).size(), 0);
}

void TestIssueLog::appendWhileBeingRead() {
    // The wait for the reader is waited out: a short one here.
    TIssueLog::setAppendWaitForTesting(200);
    // The wait is a static setting that later tests share. The guard puts 5000 back even when a
    // failed check leaves the function early.
    const auto restore = qScopeGuard([] { TIssueLog::setAppendWaitForTesting(5000); });
    writeBytes(m_path, "x\r\n");
    const HeldLock reader(m_path, LOCK_SH);
    QVERIFY(reader.locked());
    // The reader is named: this very process here.
    QCOMPARE(errorOf([&] { TIssueLog(m_path).AppendIssue(QDateTime::currentDateTime(), 1); }),
             QStringLiteral("E/A-Fehler 32: Die Datei %1 ist von einem anderen Programm gesperrt (Prozess %2 "
                            "„tst_issuelog“ des Kontos %3)")
                 .arg(m_path)
                 .arg(QCoreApplication::applicationPid())
                 .arg(QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name)));
    QCOMPARE(fileBytes(m_path), QByteArray("x\r\n"));
    // Readers do not keep each other out.
    QCOMPARE(TIssueLog(m_path).ReadAll(), QStringList{QStringLiteral("x")});
}

void TestIssueLog::readFailureSaysWhy_data() {
    QTest::addColumn<QString>("situation");
    QTest::newRow("Kalvo appends") << QStringLiteral("held");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("no right to read") << QStringLiteral("right");
    QTest::newRow("input/output error") << QStringLiteral("io");
}

void TestIssueLog::readFailureSaysWhy() {
    // The established text first, then the file and the cause in words,
    // as every other error of the log says it.
    QFETCH(QString, situation);
    const QString start = QStringLiteral("Datei %1 kann nicht geöffnet werden: ").arg(m_path);
    const QString account = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    if (situation == QLatin1String("held")) {
        writeBytes(m_path, "x\r\n");
        const HeldLock writer(m_path, LOCK_EX);
        QVERIFY(writer.locked());
        // The writer is named: this very process here.
        QCOMPARE(errorOf([&] { TIssueLog(m_path).ReadAll(); }),
                 start + QStringLiteral("Die Datei %1 ist von einem anderen Programm gesperrt (Prozess %2 "
                                        "„tst_issuelog“ des Kontos %3)")
                             .arg(m_path)
                             .arg(QCoreApplication::applicationPid())
                             .arg(account));
    } else if (situation == QLatin1String("missing")) {
        QCOMPARE(errorOf([&] { TIssueLog(m_path).ReadAll(); }),
                 start + QStringLiteral("Die Datei %1 gibt es nicht").arg(m_path));
    } else if (situation == QLatin1String("right")) {
        if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("setpriv is missing (util-linux)");
        writeBytes(m_path, "x\r\n");
        QVERIFY(::chmod(QFile::encodeName(m_path).constData(), 0200) == 0);
        struct stat info {};
        QVERIFY(::stat(QFile::encodeName(m_path).constData(), &info) == 0);
        const ChildResult result = runStoreTool({QStringLiteral("read"), m_path}, withoutFileRights());
        QCOMPARE(result.exitCode, 1);
        // Owner, group and mode, and that reading is what was refused.
        QCOMPARE(result.output,
                 start + QStringLiteral("Die Datei %1 gehört dem Konto %2 und der Gruppe %3 "
                                        "und hat die Rechte -w------- (0200); das Konto %2 "
                                        "darf sie nicht lesen")
                             .arg(m_path, account, QString::fromLocal8Bit(::getgrgid(info.st_gid)->gr_name)));
    } else {
        // The kernel answers the read of this file with EIO.
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), m_path));
        QCOMPARE(errorOf([&] { TIssueLog(m_path).ReadAll(); }),
                 start + QStringLiteral("/proc/self/mem: Ein-/Ausgabefehler des Datenträgers"));
    }
}

void TestIssueLog::readAllLines() {
    writeBytes(m_path, "08.03.2024 14:05:09 57\r\n09.03.2024 1\r\nlast without end");
    QCOMPARE(TIssueLog(m_path).ReadAll(),
             (QStringList{QStringLiteral("08.03.2024 14:05:09 57"), QStringLiteral("09.03.2024 1"),
                          QStringLiteral("last without end")}));
    writeBytes(m_path, QByteArray());
    QCOMPARE(TIssueLog(m_path).ReadAll(), QStringList());
}

void TestIssueLog::accessDenied() {
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is missing (util-linux)");
    writeBytes(m_path, "x\r\n");
    // Root normally passes over mode bits, so the read-only mode alone would not refuse the
    // append; the child process therefore runs withoutFileRights(). The expected text names root
    // as owner and as account, so the test has to run as root.
    QVERIFY(::chmod(QFile::encodeName(m_path).constData(), 0444) == 0);
    ChildResult result =
        runStoreTool({QStringLiteral("append"), m_path, QStringLiteral("5")}, withoutFileRights());
    // Owner, group and mode, and the account that was refused.
    QCOMPARE(result.output,
             QStringLiteral("Dateizugriff verweigert: Die Datei %1 gehört dem Konto root und der "
                            "Gruppe root und hat die Rechte r--r--r-- (0444); das Konto root "
                            "darf sie nicht ändern")
                 .arg(m_path));
    QCOMPARE(fileBytes(m_path), QByteArray("x\r\n"));

    // A program folder that may not be written: the log cannot be created.
    const QString folder = m_dir->filePath(QStringLiteral("program"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
    result =
        runStoreTool({QStringLiteral("ensure"), folder + QStringLiteral("/data.sys")}, withoutFileRights());
    QVERIFY2(result.output.startsWith(QStringLiteral("Dateizugriff verweigert: Der Ordner %1 ").arg(folder)),
             qPrintable(result.output));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/data.sys")));
}

void TestIssueLog::diskFull() {
    const TinyTmpfs tmpfs(m_dir->path());
    if (!tmpfs.mounted())
        QSKIP("cannot mount a tmpfs here (needs root); disk-full case not run");
    const TIssueLog log(m_path);
    // A log that fills its storage pages exactly, so the next line needs a new one.
    QByteArray full;
    // A line has 24 bytes, so the loop stops at 170 lines and 4080 bytes. The filler below takes
    // 14 bytes and its line end 2, which makes 4096. Room left in the page would let bytes of the
    // next append in although the disk is full.
    while (full.size() < 4096 - 24)
        full += "08.03.2024 14:05:09 57\r\n";
    full += QByteArray(4096 - full.size() - 2, 'x') + "\r\n";
    writeBytes(m_path, full);
    tmpfs.fill();
    const QByteArray before = fileBytes(m_path);
    QCOMPARE(errorOf([&] { log.AppendIssue(QDateTime(QDate(2024, 3, 8), QTime(14, 5, 10)), 2); }),
             QStringLiteral("E/A-Fehler 112: Auf dem Datenträger von %1 ist kein Speicherplatz mehr frei")
                 .arg(m_path));
    QCOMPARE(fileBytes(m_path), before);
    // The file was closed: once there is room again, the next append works.
    QFile(m_dir->filePath(QStringLiteral("filler"))).remove();
    log.AppendIssue(QDateTime(QDate(2024, 3, 8), QTime(14, 5, 11)), 3);
    QCOMPARE(fileBytes(m_path), before + "08.03.2024 14:05:11 3\r\n");
}

void TestIssueLog::oddLinesReadAlike_data() {
    // A line beside "08.03.2024 10:00:00 3": Kalvo's count of the day and
    // Ostrim's arrivals take it, or both pass it over.
    QTest::addColumn<QByteArray>("line");
    // Whether the second line counts as an issue. It is kept apart from highest because the two
    // can differ: -4 is taken as an arrival yet leaves the highest number at 3.
    QTest::addColumn<bool>("taken");
    QTest::addColumn<qint32>("highest");
    QTest::newRow("a line as Kalvo writes it") << QByteArray("08.03.2024 10:00:01 9") << true << 9;
    QTest::newRow("the first second of the day, no time") << QByteArray("08.03.2024 9") << true << 9;
    QTest::newRow("a negative number") << QByteArray("08.03.2024 10:00:01 -4") << true << 3;
    QTest::newRow("a plus sign") << QByteArray("08.03.2024 10:00:01 +7") << false << 3;
    QTest::newRow("beyond 32 bits") << QByteArray("08.03.2024 10:00:01 99999999999") << false << 3;
    QTest::newRow("a tab before the number") << QByteArray("08.03.2024 10:00:01\t9") << false << 3;
    QTest::newRow("a blank after the number") << QByteArray("08.03.2024 10:00:01 9 ") << false << 3;
    QTest::newRow("no number") << QByteArray("08.03.2024 10:00:01 x9") << false << 3;
}

void TestIssueLog::oddLinesReadAlike() {
    QFETCH(QByteArray, line);
    QFETCH(bool, taken);
    QFETCH(qint32, highest);
    const QByteArray log = "08.03.2024 10:00:00 3\r\n" + line + "\r\n";
    writeBytes(m_path, log);
    const QDate day(2024, 3, 8);
    QCOMPARE(TIssueLog(m_path).HighestNumberOfDay(day), highest);
    const TPeriodOverview::Hours hours = TPeriodOverview::CountArrivals(log, day, day);
    // The arrivals come in several counters, which are added up: 2 when the odd line counts, 1
    // when it does not. A line passed over must show up as unreadable, so it is not lost silently.
    const qint64 arrivals = std::accumulate(hours.arrivals.begin(), hours.arrivals.end(), qint64(0));
    QCOMPARE(arrivals, taken ? 2 : 1);
    QCOMPARE(hours.unreadable, taken ? 0 : 1);
}

void TestIssueLog::causesInGermanUnderAnySetting_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<int>("error");
    // The path stays open because this table is filled before init() makes the folder of each row.
    QTest::addColumn<QString>("text"); // %1: the log's path
    for (const QByteArray locale : {QByteArray("C"), QByteArray("en_US.UTF-8"), QByteArray("de_DE.UTF-8")}) {
        QTest::addRow("%s, I/O error", locale.constData())
            << locale << int(EIO) << QStringLiteral("E/A-Fehler 5: %1: Ein-/Ausgabefehler des Datenträgers");
        // The number shown is not always the errno: ENOSPC is 28 on Linux and appears as 112,
        // while EIO and ENOTCONN keep their 5 and 107.
        QTest::addRow("%s, disk full", locale.constData())
            << locale << int(ENOSPC)
            << QStringLiteral("E/A-Fehler 112: Auf dem Datenträger von %1 ist kein Speicherplatz mehr frei");
        QTest::addRow("%s, network folder gone", locale.constData())
            << locale << int(ENOTCONN)
            << QStringLiteral("E/A-Fehler 107: %1: keine Verbindung zum Netzwerkordner");
    }
}

void TestIssueLog::causesInGermanUnderAnySetting() {
    QFETCH(QByteArray, locale);
    QFETCH(int, error);
    QFETCH(QString, text);
    // setlocale() returns a buffer that the next call may overwrite, so the name is copied into a
    // QByteArray.
    const QByteArray before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, locale.constData()))
        QSKIP("locale not generated on this machine");
    const QString shown = FileErrorText(error, m_path);
    // Set back before the comparison, which leaves the function when it fails.
    std::setlocale(LC_ALL, before.constData());
    QCOMPARE(shown, text.arg(m_path));
}

namespace {
// One line of the log as Kalvo writes it.
QByteArray logLine(const QDateTime& moment, qint32 number) {
    return StationCalendar().stamp(moment) + ' ' + QByteArray::number(number) + "\r\n";
}

// Gives the lines from the first to the last number, both included. Each is 7 seconds after the
// one before, counted from 10:00: number 17 gets 10:01:59. QTime wraps at midnight while the date
// stays, so number 7200 falls on 00:00:00 and number 9000 on 03:30:00 of the same day.
QByteArray dayLines(const QDate& day, qint32 from, qint32 to) {
    QByteArray lines;
    for (qint32 number = from; number <= to; ++number)
        lines += logLine(QDateTime(day, QTime(10, 0).addSecs(number * 7)), number);
    return lines;
}
} // namespace

void TestIssueLog::highestNumberOfDay_data() {
    const QDate today(2024, 3, 8);
    const QDate yesterday = today.addDays(-1);
    const QDate tomorrow = today.addDays(1);
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("highest");
    QTest::newRow("empty log") << QByteArray() << 0;
    QTest::newRow("only earlier days") << dayLines(yesterday, 1, 80) << 0;
    QTest::newRow("today after yesterday") << dayLines(yesterday, 1, 80) + dayLines(today, 1, 17) << 17;
    QTest::newRow("first second of the day") << logLine(QDateTime(today, QTime(0, 0, 0, 400)), 1) << 1;
    QTest::newRow("last line without a line end")
        << dayLines(today, 1, 16) + logLine(QDateTime(today, QTime(15, 0)), 17).chopped(2) << 17;
    QTest::newRow("numbers not in order: the highest counts")
        << logLine(QDateTime(today, QTime(9, 0)), 40) + logLine(QDateTime(today, QTime(9, 1)), 3) << 40;
    // The clock was set forward by mistake, a number issued, then set back.
    QTest::newRow("lines of a later day after today's")
        << dayLines(today, 1, 17) + dayLines(tomorrow, 1, 2) << 17;
    // An earlier run of the same date (a year ago) is not today's.
    QTest::newRow("earlier day between")
        << dayLines(today.addYears(-1), 1, 99) + dayLines(yesterday, 1, 5) + dayLines(today, 1, 3) << 3;
    // Among today's lines stand a word, an empty line, 3000 bytes without a break and a number
    // ending in the letter O. None may stop the search or be counted, so 13 remains.
    QTest::newRow("lines that are no log lines are passed over")
        << dayLines(today, 1, 12) + "kaputt\r\n\r\n" + QByteArray(3000, 'x') + "\r\n" +
               logLine(QDateTime(today, QTime(12, 0)), 13) + "08.03.2024 12:00:01 1O\r\n"
        << 13;
    QTest::newRow("bare line feeds") << dayLines(today, 1, 4).replace("\r\n", "\n") << 4;
    QTest::newRow("today's lines across many blocks")
        << dayLines(yesterday, 1, 999) + dayLines(today, 1, 9000) << 9000;
    // The clock was set back a day by mistake, a number issued, then set right.
    QTest::newRow("an earlier day's line after today's")
        << dayLines(yesterday, 1, 40) + dayLines(today, 1, 5) + dayLines(yesterday, 41, 41) << 5;
    QTest::newRow("a year back and forth") << dayLines(today, 1, 5) + dayLines(today.addYears(-1), 1, 3) +
                                                  dayLines(today, 6, 7) + dayLines(today.addYears(1), 1, 2)
                                           << 7;
    QTest::newRow("a week back with several issues")
        << dayLines(today.addDays(-7), 1, 30) + dayLines(yesterday, 1, 20) + dayLines(today, 1, 12) +
               dayLines(today.addDays(-7), 31, 45)
        << 12;
    // Each hop adds three of today's numbers and then one line of an earlier day: hop 1 gives 1 to
    // 3 and 101, hop 6 gives 16 to 18 and 106. The numbers added for other days are above 100, so
    // one counted by mistake shows.
    QByteArray hops = dayLines(yesterday, 1, 50);
    for (int hop = 1; hop <= 6; ++hop)
        hops += dayLines(today, hop * 3 - 2, hop * 3) + dayLines(today.addDays(-hop), 100 + hop, 100 + hop);
    QTest::newRow("several hops in one day") << hops << 18;
    // Two lines for each of thirty days follow today's nine, so the search from the end must not
    // give up at the first other day.
    QByteArray month;
    for (int back = 1; back <= 30; ++back)
        month += dayLines(today.addDays(-back), 1, 2);
    QTest::newRow("thirty other days visited between") << dayLines(today, 1, 9) + month << 9;
    QTest::newRow("a date decades away") << dayLines(today, 1, 9) + dayLines(QDate(2000, 1, 1), 1, 30) << 9;
}

void TestIssueLog::highestNumberOfDay() {
    QFETCH(QByteArray, log);
    QFETCH(int, highest);
    writeBytes(m_path, log);
    QCOMPARE(TIssueLog(m_path).HighestNumberOfDay(QDate(2024, 3, 8)), highest);
}

void TestIssueLog::highestNumberUnderOtherFormats_data() {
    QTest::addColumn<QByteArray>("locale");
    // A time with a blank of its own, a date key with a blank at its start.
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8");
    QTest::newRow("bg_BG") << QByteArray("bg_BG.UTF-8");
    QTest::newRow("cs_CZ") << QByteArray("cs_CZ.UTF-8");
}

void TestIssueLog::highestNumberUnderOtherFormats() {
    QFETCH(QByteArray, locale);
    QVERIFY(std::setlocale(LC_TIME, locale.constData()));
    const QDate today(2024, 3, 8);
    writeBytes(m_path, dayLines(today.addDays(-1), 1, 50) + dayLines(today, 1, 21) +
                           dayLines(today.addDays(1), 1, 2));
    // Read while the locale of the lines is still set, and compared after German is back, so that
    // a mismatch cannot leave later tests with a foreign format.
    const qint32 highest = TIssueLog(m_path).HighestNumberOfDay(today);
    QVERIFY(std::setlocale(LC_TIME, "de_DE.UTF-8"));
    QCOMPARE(highest, 21);
}

void TestIssueLog::highestNumberReadsOnlyTheEnd_data() {
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<int>("highest");
    const QDate today(2024, 3, 8);
    // A venue open every day: the read ends a month of days before today's.
    QByteArray days;
    for (int back = 40; back >= 1; --back)
        days += dayLines(today.addDays(-back), 1, 50);
    QTest::newRow("a month of days before today's") << days + dayLines(today, 1, 25) << 25;
    QTest::newRow("no line of today") << days << 0;
    QTest::newRow("a clock set back after today's")
        << days + dayLines(today, 1, 25) + dayLines(today.addDays(-1), 51, 60) << 25;
}

void TestIssueLog::highestNumberReadsOnlyTheEnd() {
    QFETCH(QByteArray, end);
    QFETCH(int, highest);
    // A long history before these lines: the read stops within them, so a
    // byte it never reads cannot matter. A hole in the file reads as zeros,
    // which no line of the history could hold.
    const QDate today(2024, 3, 8);
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    // The cast comes before the shift, as a 32-bit int cannot be shifted by 32. The offset is
    // 4294967296.
    constexpr off_t history = off_t(1) << 32; // 4 GiB, not a byte of it on disk
    QCOMPARE(::pwrite(fd, end.constData(), size_t(end.size()), history), ssize_t(end.size()));
    ::close(fd);
    QCOMPARE(TIssueLog(m_path).HighestNumberOfDay(today), highest);
}

void TestIssueLog::markReadsOnlyWhatWasAppended() {
    const QDate today(2024, 3, 8);
    writeBytes(m_path, dayLines(today.addDays(-1), 1, 30) + dayLines(today, 1, 7));
    const TIssueLog log(m_path);
    // Carried from call to call by the caller, it lets the next search go on where the last one
    // ended; a call without it starts from the end of the file.
    TIssueLog::DayMark mark;
    QCOMPARE(log.HighestNumberOfDay(today, &mark), 7);
    // What was read is not read again: a byte changed in it (no writer
    // does that) does not show, what is appended does.
    QByteArray changed = fileBytes(m_path);
    // The old and new text are both 4 bytes long, so no later position shifts and the mark still
    // fits. lastIndexOf() finds today's line, as yesterday's 7 stands further up.
    changed.replace(changed.lastIndexOf(" 7\r\n"), 4, " 9\r\n");
    QFile file(m_path);
    // ReadWrite does not empty the file, and it stays the same file, which a new one at this name
    // would not.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.write(changed) == changed.size());
    file.close();
    log.AppendIssue(QDateTime(today, QTime(15, 0)), 8);
    // 7 read before and 8 appended give 8; the 9 now in the file is seen by the next check, which
    // has no mark.
    QCOMPARE(log.HighestNumberOfDay(today, &mark), 8);
    QCOMPARE(TIssueLog(m_path).HighestNumberOfDay(today), 9);
    // Another day, or another file at the name, is read from its end again.
    QCOMPARE(log.HighestNumberOfDay(today.addDays(-1), &mark), 30);
    // The new file is written beside the old and renamed, so the name leads to another file with
    // fewer lines; the 8 known from the old one must not live on.
    writeBytes(m_path + QStringLiteral(".new"), dayLines(today, 1, 3));
    QVERIFY(QFile::remove(m_path));
    QVERIFY(QFile::rename(m_path + QStringLiteral(".new"), m_path));
    QCOMPARE(log.HighestNumberOfDay(today, &mark), 3);
    QCOMPARE(log.HighestNumberOfDay(today, &mark), 3);
    // A line in the making is read whole once it is.
    QVERIFY(file.open(QIODevice::Append));
    // An unended line that reads as 1 so far and will be 12. If the mark moved past it, the later
    // read would find just "2" and miss the 12.
    file.write("08.03.2024 15:00:01 1");
    // Without the flush the bytes could still be in QFile's buffer, unseen by the log.
    file.flush();
    QCOMPARE(log.HighestNumberOfDay(today, &mark), 3);
    file.write("2\r\n");
    file.close();
    QCOMPARE(log.HighestNumberOfDay(today, &mark), 12);
}

QTEST_GUILESS_MAIN(TestIssueLog)
#include "tst_issuelog.moc"
