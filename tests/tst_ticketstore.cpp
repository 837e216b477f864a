#include "DurableFile.h"
#include "FileLock.h"
#include "IniDocument.h"
#include "RegionalDate.h"
#include "StationError.h"
#include "TestFiles.h"
#include "TicketStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

class TestTicketStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The keys of the days follow the process's time locale, and the tests expect the German form
    // 08.03.2024. If the locale is not installed, setlocale returns null and no test is run.
    void initTestCase() { QVERIFY(std::setlocale(LC_TIME, "de_DE.UTF-8")); }
    void init();
    void cleanup() { m_dir.reset(); }
    void missingFileGivesDefaults();
    void writeIssues_data();
    void writeIssues();
    void pinWrittenAsOptionReadAsOption();
    void writesLeaveOtherKeys();
    void printerIndex_data();
    void printerIndex();
    void counterNoNumber();
    void tagCaseInsensitiveNames();
    void dayWrittenUnderOtherFormat();
    void readSeesChangeByOtherWriter();
    void handEditSeenByNextStore();
    void negativeAndZeroDayCounts();
    void writeFailsWhileLockHeld();
    void writeIntoMissingFolderFails();
    void readAllTakesWhatTheSizeDidNotSay();
    void nextIssue_data();
    void nextIssue();
    void nextIssueContinuesPastMidnight();
    void nextIssuePastTheLargestNumber_data();
    void nextIssuePastTheLargestNumber();
    void nextIssueStoredOnlyOnceWitnessed();
    void nextIssueLogsUnderTheLock();
    void shortenedLockFileIsNoCounter();
    void removedLockFileIsNotShared();

private:
    std::unique_ptr<QTemporaryDir> m_dir; // a folder of each test's own, removed after it
    QString m_path;
};

void TestTicketStore::init() {
    // The folder is new and empty, so the store file does not exist until a test or the store
    // writes it.
    m_dir = std::make_unique<QTemporaryDir>();
    m_path = m_dir->filePath(QStringLiteral("ticket.ini"));
}

void TestTicketStore::missingFileGivesDefaults() {
    const TTicketStore store(m_path);
    QCOMPARE(store.ReadTag(), QString());
    QCOMPARE(store.ReadCounter(), 0);
    // -1 stands for the default printer, so a station without settings prints there; 0 would name
    // the first printer of the list.
    QCOMPARE(store.ReadPrinterIndex(), -1);
    QCOMPARE(store.ReadDayCount(QStringLiteral("08.03.2024")), 0);
    QCOMPARE(store.ReadPinValue(), QString());
    // Reading alone must not create the file.
    QVERIFY(!QFile::exists(m_path));
}

void TestTicketStore::writeIssues_data() {
    QTest::addColumn<QStringList>("issues"); // "day=number", in order
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("the first issue makes the file")
        << QStringList{QStringLiteral("08.03.2024=1")}
        << QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=1\r\n[08.03.2024]\r\nNr=1\r\n");
    QTest::newRow("the same day: its count is replaced")
        << QStringList{QStringLiteral("08.03.2024=2"), QStringLiteral("08.03.2024=3")}
        << QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=3\r\n[08.03.2024]\r\nNr=3\r\n");
    QTest::newRow("another day: a section of its own, the day before kept")
        << QStringList{QStringLiteral("08.03.2024=57"), QStringLiteral("09.03.2024=1")}
        << QByteArray(
               "[Ticket]\r\nTag=09.03.2024\r\nNr=1\r\n[08.03.2024]\r\nNr=57\r\n[09.03.2024]\r\nNr=1\r\n");
}

void TestTicketStore::writeIssues() {
    QFETCH(QStringList, issues);
    QFETCH(QByteArray, after);
    TTicketStore store(m_path);
    // A later number of the same day replaces the earlier one here just as it does in the store,
    // so the map ends up with the counts to expect.
    QMap<QString, int> lastOfDay;
    for (const QString& issue : issues) {
        const QString day = issue.section(QLatin1Char('='), 0, 0);
        const int number = issue.section(QLatin1Char('='), 1).toInt();
        store.WriteIssue(day, number);
        lastOfDay[day] = number;
    }
    // Compared byte for byte: line ends, the order of the sections and the absence of blank lines
    // all count.
    QCOMPARE(fileBytes(m_path), after);
    // No temporary file may be left beside the store once the writes are done.
    QVERIFY(!QFile::exists(m_path + QStringLiteral(".tmp")));
    const QString lastDay = issues.last().section(QLatin1Char('='), 0, 0);
    QCOMPARE(store.ReadTag(), lastDay);
    QCOMPARE(store.ReadCounter(), lastOfDay.value(lastDay));
    // Goes over the earlier days too: in the last row the 8th still has its 57 after the 9th has
    // started at 1.
    for (auto day = lastOfDay.cbegin(); day != lastOfDay.cend(); ++day)
        QCOMPARE(store.ReadDayCount(day.key()), day.value());
}

void TestTicketStore::pinWrittenAsOptionReadAsOption() {
    TTicketStore store(m_path);
    store.WritePinValue(QStringLiteral("1234"));
    // The PIN belongs to the section [Option], while the printer index is read from [Optionen].
    // The names differ by two letters, and both sections can stand in one file.
    QCOMPARE(fileBytes(m_path), QByteArray("[Option]\r\nlicense=1234\r\n"));
    QCOMPARE(store.ReadPinValue(), QStringLiteral("1234"));
}

void TestTicketStore::writesLeaveOtherKeys() {
    const QByteArray start = "[Optionen]\r\nDrucker=2\r\n[Option]\r\nlicense=abc\r\n";
    writeBytes(m_path, start);
    TTicketStore store(m_path);
    store.WriteIssue(QStringLiteral("08.03.2024"), 1);
    const QByteArray afterIssue = fileBytes(m_path);
    // The new sections are added at the end, and the bytes that were there before stay as they
    // are.
    QCOMPARE(afterIssue, start + "[Ticket]\r\nTag=08.03.2024\r\nNr=1\r\n[08.03.2024]\r\nNr=1\r\n");
    store.WritePinValue(QStringLiteral("xyz"));
    // The replacement is made in a copy, since replace changes the array it is called on. Apart
    // from the value of this one key the file has to be the same as before.
    QCOMPARE(fileBytes(m_path), QByteArray(afterIssue).replace("license=abc", "license=xyz"));
    QCOMPARE(store.ReadPrinterIndex(), 2);
}

void TestTicketStore::printerIndex_data() {
    // How a value reads as a number is IniInteger's (tst_iniinteger: 0x1,
    // $1, -1, letters, 2x, empty, 2147483648); here the store's part: the
    // key of its section, the blanks around a value, and -1 where there is
    // no number.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("index");
    QTest::newRow("2 with blanks") << QByteArray("Drucker=  2  ") << 2;
    QTest::newRow("$1") << QByteArray("Drucker=$1") << 1;
    QTest::newRow("no number") << QByteArray("Drucker=2x") << -1;
    QTest::newRow("no key") << QByteArray("Other=1") << -1;
}

void TestTicketStore::printerIndex() {
    QFETCH(QByteArray, line);
    QFETCH(int, index);
    writeBytes(m_path, "[Optionen]\r\n" + line + "\r\n");
    QCOMPARE(TTicketStore(m_path).ReadPrinterIndex(), index);
}

void TestTicketStore::counterNoNumber() {
    writeBytes(m_path, "[Ticket]\r\nTag=08.03.2024\r\nNr=elf\r\n");
    // A counter that cannot be read counts as 0, where an unreadable printer index gives -1.
    QCOMPARE(TTicketStore(m_path).ReadCounter(), 0);
}

void TestTicketStore::tagCaseInsensitiveNames() {
    writeBytes(m_path, "[ticket]\r\nTAG=08.03.2024\r\n");
    // Section and key are written here in another case than the store writes them, and the value
    // is still found.
    QCOMPARE(TTicketStore(m_path).ReadTag(), QStringLiteral("08.03.2024"));
}

void TestTicketStore::dayWrittenUnderOtherFormat() {
    QVERIFY(std::setlocale(LC_TIME, "en_US.UTF-8"));
    const QString englishKey = RegionalDate(QDate(2024, 3, 8));
    TTicketStore(m_path).WriteIssue(englishKey, 5);
    // The locale holds for the whole process, so the German one is set again for the rest of this
    // test and for those after it.
    QVERIFY(std::setlocale(LC_TIME, "de_DE.UTF-8"));
    const TTicketStore store(m_path);
    // Given a text, ReadDayCount looks for exactly that key, so the number stored under the
    // English form is not found under the German one. Given a date, as in nextIssue, it takes the
    // keys of all formats together.
    QCOMPARE(store.ReadDayCount(RegionalDate(QDate(2024, 3, 8))), 0);
    QVERIFY(store.ReadTag() != RegionalDate(QDate(2024, 3, 8)));
    QCOMPARE(store.ReadDayCount(englishKey), 5);
}

void TestTicketStore::readSeesChangeByOtherWriter() {
    // Before any write of ours: the reader checks the file itself at each read.
    const TTicketStore early(m_path);
    QCOMPARE(early.ReadDayCount(QStringLiteral("08.03.2024")), 0);
    TTicketStore(m_path).WriteIssue(QStringLiteral("08.03.2024"), 1);
    QCOMPARE(early.ReadDayCount(QStringLiteral("08.03.2024")), 1);

    // After it: the write counter tells the reader of every write, in this
    // process or another.
    const TTicketStore reader(m_path);
    QCOMPARE(reader.ReadDayCount(QStringLiteral("08.03.2024")), 1);
    TTicketStore(m_path).WriteIssue(QStringLiteral("08.03.2024"), 2);
    QCOMPARE(reader.ReadDayCount(QStringLiteral("08.03.2024")), 2);
    QCOMPARE(reader.ReadCounter(), 2);
    QProcess other;
    // A write from another process can reach the reader only through the files, never through
    // anything the stores share in memory.
    other.start(QStringLiteral(STORETOOL_PATH),
                {QStringLiteral("issue"), m_path, QStringLiteral("08.03.2024"), QStringLiteral("3")});
    QVERIFY(other.waitForFinished());
    QCOMPARE(reader.ReadDayCount(QStringLiteral("08.03.2024")), 3);
    TTicketStore(m_path).WritePinValue(QStringLiteral("x"));
    QCOMPARE(reader.ReadPinValue(), QStringLiteral("x"));
    // The store made before the file existed sees the latest number as well.
    QCOMPARE(early.ReadDayCount(QStringLiteral("08.03.2024")), 3);
}

void TestTicketStore::handEditSeenByNextStore() {
    TTicketStore(m_path).WriteIssue(QStringLiteral("08.03.2024"), 2);
    // The edit goes past the store, so the count of writes in the lock file does not move. The
    // test asks only a store made afterwards.
    writeBytes(m_path, fileBytes(m_path).replace("[08.03.2024]\r\nNr=2", "[08.03.2024]\r\nNr=9"));
    QCOMPARE(TTicketStore(m_path).ReadDayCount(QStringLiteral("08.03.2024")), 9);
}

void TestTicketStore::negativeAndZeroDayCounts() {
    writeBytes(m_path, "[01.03.2024]\r\nNr=0\r\n[02.03.2024]\r\nNr=-4\r\n[03.03.2024]\r\n");
    const TTicketStore store(m_path);
    QCOMPARE(store.ReadDayCount(QStringLiteral("01.03.2024")), 0);
    // The count is returned as it stands in the file, negative or not. WriteNextIssue is the one
    // that ignores a negative count, as a row of nextIssue_data shows.
    QCOMPARE(store.ReadDayCount(QStringLiteral("02.03.2024")), -4);
    // A section without the key gives 0, as a missing section does.
    QCOMPARE(store.ReadDayCount(QStringLiteral("03.03.2024")), 0);
}

void TestTicketStore::writeFailsWhileLockHeld() {
    // The wait for the holder is waited out: a short one here.
    TTicketStore::setLockTimeoutForTesting(200);
    const auto restore = qScopeGuard([] { TTicketStore::setLockTimeoutForTesting(5000); });
    writeBytes(m_path, "[Ticket]\r\nNr=4\r\n");
    const FileLock::ExclusiveLock held(m_path + QStringLiteral(".lock"), 0);
    QCOMPARE(held.error(), 0);
    try {
        TTicketStore(m_path).WritePinValue(QStringLiteral("x"));
        QFAIL("write went through while another writer held the lock");
    } catch (const StationError& error) {
        // Says who keeps it out, so that the holder can be found: the
        // process, its program and its account.
        QCOMPARE(error.text(),
                 QStringLiteral("In %1 kann nicht geschrieben werden: Die Datei %1.lock ist von "
                                "einem anderen Programm gesperrt (Prozess %2 „%3“ des Kontos %4)")
                     .arg(m_path)
                     .arg(QCoreApplication::applicationPid())
                     .arg(QCoreApplication::applicationFilePath().section(QLatin1Char('/'), -1).left(15),
                          QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name)));
    }
    QCOMPARE(fileBytes(m_path), QByteArray("[Ticket]\r\nNr=4\r\n"));
}

void TestTicketStore::writeIntoMissingFolderFails() {
    const QString path = m_dir->filePath(QStringLiteral("missing/ticket.ini"));
    QVERIFY_THROWS_EXCEPTION(StationError, TTicketStore(path).WriteIssue(QStringLiteral("08.03.2024"), 1));
    // Called a second time because the macro above checks only the type of the exception; here its
    // text is compared, which has to name the missing folder.
    try {
        TTicketStore(path).WriteIssue(QStringLiteral("08.03.2024"), 1);
    } catch (const StationError& error) {
        QCOMPARE(error.text(),
                 QStringLiteral("In %1 kann nicht geschrieben werden: Den Ordner %2 gibt es nicht")
                     .arg(path, m_dir->filePath(QStringLiteral("missing"))));
    }
}

void TestTicketStore::readAllTakesWhatTheSizeDidNotSay() {
    // A pipe has no size to go by, so the read has to grow its buffer.
    int ends[2];
    QCOMPARE(::pipe(ends), 0);
    // More than a pipe usually holds, 64 KiB on Linux. The write blocks until somebody reads, so
    // it needs a thread of its own.
    QByteArray sent(200000, '\0');
    // The letters repeat every 26 bytes, which is no divisor of a block size such as 4096
    // (remainder 14), so a block that is lost or doubled shifts them and shows.
    for (qsizetype i = 0; i < sent.size(); ++i)
        sent[i] = char('a' + i % 26);
    std::thread writer([&] {
        qsizetype done = 0;
        // One write may take only part of the bytes, so the loop goes on from where it stopped.
        // The close after it gives the reader its end of file; without it the read would wait for
        // ever.
        while (done < sent.size()) {
            const ssize_t written = ::write(ends[1], sent.constData() + done, size_t(sent.size() - done));
            if (written <= 0)
                break;
            done += written;
        }
        ::close(ends[1]);
    });
    // Starts out filled, to show that the read replaces what the buffer held and does not append
    // to it.
    QByteArray received("left over");
    const int error = DurableFile::readDescriptor(ends[0], received);
    // Joined before the checks: a failed one returns, and destroying a thread that has not been
    // joined ends the program.
    writer.join();
    ::close(ends[0]);
    QCOMPARE(error, 0);
    QCOMPARE(received.size(), sent.size());
    QVERIFY(received == sent);
}

void TestTicketStore::nextIssue_data() {
    QTest::addColumn<QByteArray>("store");
    // Highest number in the log for the day. A negative figure is a notation of this table: -7
    // means that the log goes up to 7, but under the key of another format.
    QTest::addColumn<int>("logged");
    QTest::addColumn<int>("next");
    QTest::addColumn<QByteArray>("key"); // the key it goes under
    QTest::addColumn<qint64>("tickets"); // the day's tickets after it
    QTest::newRow("no store, no log") << QByteArray() << 0 << 1 << QByteArray("08.03.2024") << qint64(1);
    QTest::newRow("the counter of the day")
        << QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=5\r\n[08.03.2024]\r\nNr=5\r\n") << 0 << 6
        << QByteArray("08.03.2024") << qint64(6);
    QTest::newRow("the counter of another day does not count")
        << QByteArray("[Ticket]\r\nTag=07.03.2024\r\nNr=40\r\n[07.03.2024]\r\nNr=40\r\n") << 0 << 1
        << QByteArray("08.03.2024") << qint64(1);
    // The clock went to the 7th and back: the counter is the 7th's, the
    // day's own count still says what the 8th handed out.
    QTest::newRow("the day's count after a visit to another day")
        << QByteArray(
               "[Ticket]\r\nTag=07.03.2024\r\nNr=41\r\n[07.03.2024]\r\nNr=41\r\n[08.03.2024]\r\nNr=5\r\n")
        << 0 << 6 << QByteArray("08.03.2024") << qint64(6);
    // The highest of counter 2, day's count 2 and log 9 is 9, so the next number is 10. This is
    // the state after a line was logged but the store was not written.
    QTest::newRow("the log ahead of the store")
        << QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=2\r\n[08.03.2024]\r\nNr=2\r\n") << 9 << 10
        << QByteArray("08.03.2024") << qint64(10);
    // Here the counter is the highest of 12, 3 and 4, so the next number is 13.
    QTest::newRow("the counter ahead of the day's count")
        << QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=12\r\n[08.03.2024]\r\nNr=3\r\n") << 4 << 13
        << QByteArray("08.03.2024") << qint64(13);
    // There is no section for the day, so the number can come only from the counter, and that
    // counts only if the blanks around its day are ignored.
    QTest::newRow("the tag with blanks around it") << QByteArray("[Ticket]\r\nTag = 08.03.2024 \r\nNr=7\r\n")
                                                   << 0 << 8 << QByteArray("08.03.2024") << qint64(8);
    QTest::newRow("a negative count counts nothing")
        << QByteArray("[08.03.2024]\r\nNr=-20\r\n") << 0 << 1 << QByteArray("08.03.2024") << qint64(1);
    // Three accounts with three regional settings each counted the day from
    // 1 under a key of their own: the station goes on after all of them.
    QTest::newRow("keys of the day in three formats")
        << QByteArray("[Ticket]\r\nTag=03/08/24\r\nNr=1\r\n[07.03.2024]\r\nNr=9\r\n[08.03.2024]\r\nNr=2\r\n"
                      "[03/08/2024]\r\nNr=2\r\n[03/08/24]\r\nNr=1\r\n")
        << 0 << 3 << QByteArray("08.03.2024") << qint64(6);
    // The next number is 6, after the other key's 5, and the German key goes from 2 to 6. Adding 6
    // and 5 would give 11 and count the skipped numbers 3 to 5 twice; the tickets are 2 + 5 + 1 =
    // 8.
    QTest::newRow("another format's key ahead: the numbers passed over are its tickets")
        << QByteArray("[07.03.2024]\r\nNr=9\r\n[08.03.2024]\r\nNr=2\r\n[03/08/2024]\r\nNr=5\r\n") << 0 << 6
        << QByteArray("08.03.2024") << qint64(2 + 5 + 1);
    // The log's 7 makes the next number 8, but the tickets go only from 2 to 3: the skipped
    // numbers belong to no key in the store.
    QTest::newRow("another format's log lines ahead")
        << QByteArray("[07.03.2024]\r\nNr=9\r\n[08.03.2024]\r\nNr=2\r\n") << -7 << 8
        << QByteArray("08.03.2024") << qint64(3);
    // The process runs under the German locale, yet the new number goes under the form that the
    // file already uses.
    QTest::newRow("a station that always ran under en_US keeps its keys")
        << QByteArray(
               "[Ticket]\r\nTag=03/08/2024\r\nNr=4\r\n[03/07/2024]\r\nNr=9\r\n[03/08/2024]\r\nNr=4\r\n")
        << 0 << 5 << QByteArray("03/08/2024") << qint64(5);
}

void TestTicketStore::nextIssue() {
    QFETCH(QByteArray, store);
    QFETCH(int, logged);
    QFETCH(int, next);
    QFETCH(QByteArray, key);
    QFETCH(qint64, tickets);
    // For an empty row no file is made at all, so the first row also covers a missing store.
    if (!store.isEmpty())
        writeBytes(m_path, store);
    QList<qint32> whileLocked;
    const QDate day(2024, 3, 8);
    // A negative figure stands for log lines under another format's key.
    const TTicketStore::Logged log{qAbs(logged), logged > 0 ? logged : 0};
    const qint32 number = TTicketStore(m_path).WriteNextIssue(
        day, QDate(),
        [&](const StationCalendar&, const QDate& asked) {
            // The log is asked day by day; days other than the 8th have nothing logged.
            return asked == day ? log : TTicketStore::Logged{};
        },
        [&](qint32 issued, const StationCalendar& calendar) {
            // Collected in a list, so the comparison below also shows that the callback ran
            // exactly once.
            whileLocked.append(issued);
            QCOMPARE(calendar.key(day), key);
        });
    QCOMPARE(number, next);
    QCOMPARE(whileLocked, QList<qint32>{next});
    const TTicketStore after(m_path);
    QCOMPARE(after.ReadTag(), QString::fromUtf8(key));
    QCOMPARE(after.ReadCounter(), next);
    // The key holds the last number and not the number of tickets. With three formats on file they
    // differ: the key says 3, while the date gives 3 + 2 + 1 = 6.
    QCOMPARE(after.ReadDayCount(QString::fromUtf8(key)), next);
    QCOMPARE(after.ReadDayCount(day), tickets);
    // Other days keep their counts.
    QCOMPARE(after.ReadDayCount(QDate(2024, 3, 7)), StationDays(IniDocument(store)).count(QDate(2024, 3, 7)));
}

void TestTicketStore::nextIssueContinuesPastMidnight() {
    // A station loaded on the 7th goes on past midnight: its numbers go on,
    // dated the 8th, as long as it is not loaded anew.
    writeBytes(m_path, "[Ticket]\r\nTag=07.03.2024\r\nNr=57\r\n[07.03.2024]\r\nNr=57\r\n");
    const auto nothingLogged = [](const StationCalendar&, const QDate&) { return TTicketStore::Logged{}; };
    // The second date is the day the station was loaded on. Because it is the 7th, the counter's
    // 57 still counts and gives 58; with an empty date, as in nextIssue, the 8th would begin at 1.
    QCOMPARE(TTicketStore(m_path).WriteNextIssue(QDate(2024, 3, 8), QDate(2024, 3, 7), nothingLogged, {}),
             58);
    QCOMPARE(TTicketStore(m_path).ReadDayCount(QStringLiteral("08.03.2024")), 58);
    // The new number is entered under the 8th only; the count of the 7th stays.
    QCOMPARE(TTicketStore(m_path).ReadDayCount(QStringLiteral("07.03.2024")), 57);
    // The 7th's log counts too, where the store lost the count.
    writeBytes(m_path, QByteArray());
    // The store is empty now, so 70 from the log of the 7th is the only figure left, and the next
    // number is 71.
    QCOMPARE(TTicketStore(m_path).WriteNextIssue(
                 QDate(2024, 3, 8), QDate(2024, 3, 7),
                 [](const StationCalendar&, const QDate& day) {
                     return day == QDate(2024, 3, 7) ? TTicketStore::Logged{70, 70} : TTicketStore::Logged{};
                 },
                 {}),
             71);
}

void TestTicketStore::nextIssuePastTheLargestNumber_data() {
    QTest::addColumn<QByteArray>("store");
    QTest::addColumn<int>("logged");
    QTest::newRow("the counter at the largest number")
        << QByteArray("[Ticket]\r\nTag=08.03.2024\r\nNr=2147483647\r\n[08.03.2024]\r\nNr=2147483647\r\n")
        << 0;
    // A value too large for 32 bits must count as used up. Read as 0 or wrapped round, it would
    // let the day start again with numbers already handed out.
    QTest::newRow("the day's count beyond the range")
        << QByteArray("[08.03.2024]\r\nNr=99999999999\r\n") << 0;
    // The store alone would allow 4; the log by itself is enough to close the day.
    QTest::newRow("the log at the largest number") << QByteArray("[08.03.2024]\r\nNr=3\r\n") << 2147483647;
}

void TestTicketStore::nextIssuePastTheLargestNumber() {
    QFETCH(QByteArray, store);
    QFETCH(int, logged);
    writeBytes(m_path, store);
    bool logCalled = false;
    const QString error = errorOf([&] {
        TTicketStore(m_path).WriteNextIssue(
            QDate(2024, 3, 8), QDate(),
            [&](const StationCalendar&, const QDate&) {
                return TTicketStore::Logged{logged, logged};
            },
            [&](qint32, const StationCalendar&) { logCalled = true; });
    });
    QCOMPARE(error, QStringLiteral(
                        "Für den 08.03.2024 ist die höchste Nummer (2147483647) schon ausgegeben. Es kann "
                        "heute keine weitere Nummer ausgegeben werden; die Nummer bleibt, wie sie ist."));
    // The limit is found before the callback runs, so no line is logged for a number that does not
    // exist.
    QVERIFY(!logCalled);
    QCOMPARE(fileBytes(m_path), store);
}

void TestTicketStore::nextIssueStoredOnlyOnceWitnessed() {
    // The log's line is written before the store: where it fails (a full
    // disk), the store stays as it was and the number is not used up.
    const QByteArray before("[Ticket]\r\nTag=08.03.2024\r\nNr=4\r\n[08.03.2024]\r\nNr=4\r\n");
    writeBytes(m_path, before);
    bool storeWritten = true;
    const QString error = errorOf([&] {
        TTicketStore(m_path).WriteNextIssue(QDate(2024, 3, 8), QDate(), {},
                                            [&](qint32 number, const StationCalendar&) {
                                                QCOMPARE(number, 5);
                                                // Read by a second store while the first still holds
                                                // the lock: reading is possible then, and the
                                                // counter is not yet 5.
                                                storeWritten = TTicketStore(m_path).ReadCounter() == 5;
                                                // The exception stands for a log that cannot be
                                                // written. It has to reach the caller with its text
                                                // unchanged.
                                                throw StationError(QStringLiteral("E/A-Fehler 112"));
                                            });
    });
    QCOMPARE(error, QStringLiteral("E/A-Fehler 112"));
    QVERIFY(!storeWritten);
    QCOMPARE(fileBytes(m_path), before);
    // Gives 5 again, the number that failed before. It also shows that both functions may be left
    // empty.
    QCOMPARE(TTicketStore(m_path).WriteNextIssue(QDate(2024, 3, 8), QDate(), {}, {}), 5);
}

void TestTicketStore::nextIssueLogsUnderTheLock() {
    // What runs with the number still holds the store's lock: another
    // writer cannot get in between the store and the log. (Its wait is
    // waited out: a short one here.)
    TTicketStore::setLockTimeoutForTesting(200);
    const auto restore = qScopeGuard([] { TTicketStore::setLockTimeoutForTesting(5000); });
    QString seen;
    TTicketStore(m_path).WriteNextIssue(QDate(2024, 3, 8), QDate(), {}, [&](qint32, const StationCalendar&) {
        // This write is tried from inside the callback, so it fails only if the outer call has not
        // let go of the lock yet.
        seen = errorOf([&] { TTicketStore(m_path).WritePinValue(QStringLiteral("1")); });
    });
    QVERIFY2(seen.contains(QStringLiteral("ist von einem anderen Programm gesperrt")), qPrintable(seen));
}

void TestTicketStore::shortenedLockFileIsNoCounter() {
    // Another account may cut the lock file short (its first 8 bytes count
    // the writes): readers go on, without the counter, and see every write.
    const QString lock = m_path + QStringLiteral(".lock");
    TTicketStore(m_path).WriteIssue(QStringLiteral("08.03.2024"), 1);
    const TTicketStore reader(m_path);
    QCOMPARE(reader.ReadCounter(), 1);
    // All three lengths are below the 8 bytes of the count, one of them 0. The numbers written are
    // 13 and 23, then 10 and 20, then 15 and 25, so each read differs from the one before and an
    // old value would show.
    for (const qint64 size : {qint64(3), qint64(0), qint64(5)}) {
        QVERIFY(QFile::resize(lock, size));
        TTicketStore(m_path).WriteIssue(QStringLiteral("08.03.2024"), int(size) + 10);
        QCOMPARE(reader.ReadCounter(), int(size) + 10);
        // Cut again after the store's own write. The next change is made by hand and leaves no
        // trace in the lock file, so the reader has to notice it from the store file.
        QVERIFY(QFile::resize(lock, size));
        writeBytes(m_path, "[Ticket]\r\nNr=" + QByteArray::number(size + 20) + "\r\n");
        QCOMPARE(reader.ReadCounter(), int(size) + 20);
    }
}

namespace {
// Whether the process has the file at the path open now.
bool holdsOpen(qint64 pid, const QString& path) {
    struct stat target {};
    // With no file at the path there is nothing to hold open.
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return false;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    // The entries are links, and those to pipes or sockets lead to no file; QDir lists such links
    // only with the System filter.
    for (const QString& fd : QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        struct stat info {};
        // Compares device and inode, not names. A process that still has the removed lock file
        // open therefore does not count as holding the new one of the same name. A descriptor
        // closed in the meantime just fails here.
        if (::stat(QFile::encodeName(folder + QLatin1Char('/') + fd).constData(), &info) == 0 &&
            info.st_ino == target.st_ino && info.st_dev == target.st_dev)
            return true;
    }
    return false;
}
} // namespace

void TestTicketStore::removedLockFileIsNotShared() {
    // A writer waits for the lock while another account removes the lock
    // file and a third writer makes it anew and holds it. Once the old file
    // is let go, the waiter must not write: the file it locked is no lock
    // any more.
    writeBytes(m_path, "[Ticket]\r\nNr=4\r\n");
    const QString lock = m_path + QStringLiteral(".lock");
    auto first = std::make_unique<FileLock::ExclusiveLock>(lock, 0);
    QCOMPARE(first->error(), 0);
    QProcess waiter; // its waits go to the diagnostic log, on standard error
    waiter.start(QStringLiteral(STORETOOL_PATH), {QStringLiteral("pin"), m_path, QStringLiteral("9876")});
    QVERIFY(waiter.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(holdsOpen(waiter.processId(), lock), 4000);

    QVERIFY(QFile::remove(lock));
    auto third = std::make_unique<FileLock::ExclusiveLock>(lock, 0);
    QCOMPARE(third->error(), 0);
    first.reset();
    // The waiter goes over to the file at the name (or, wrongly, writes).
    QTRY_VERIFY_WITH_TIMEOUT(waiter.state() == QProcess::NotRunning || holdsOpen(waiter.processId(), lock),
                             4000);
    QCOMPARE(waiter.state(), QProcess::Running);
    QCOMPARE(fileBytes(m_path), QByteArray("[Ticket]\r\nNr=4\r\n"));
    third.reset();
    QVERIFY(waiter.waitForFinished(60000));
    QCOMPARE(waiter.readAllStandardOutput().trimmed(), QByteArray("ok"));
    // Support can see that the lock was waited for.
    QVERIFY(waiter.readAllStandardError().contains("auf die Sperre von " + QFile::encodeName(lock)));
    QCOMPARE(TTicketStore(m_path).ReadPinValue(), QStringLiteral("9876"));
}

QTEST_GUILESS_MAIN(TestTicketStore)
#include "tst_ticketstore.moc"
