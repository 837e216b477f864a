// One issue (WriteIssue + AppendIssue, both durable) on a 20-year ticket.ini,
// next to the bare durable writes it needs; and one ReadDayCount.
#include "BenchSupport.h"
#include "DurableFile.h"
#include "IssueLog.h"
#include "TicketStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Times issues and day reads against files in a temporary folder beside the program, which goes
// when main returns. The issue runs come first and change ticket.ini, so the later reads work on
// the file they leave behind. The issue ratio divides two medians from separate series, not pairs
// of runs.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/bench-XXXXXX"));
    const QString iniPath = dir.filePath(QStringLiteral("ticket.ini"));
    const QString logPath = dir.filePath(QStringLiteral("data.sys"));
    const QDate today = QDate::currentDate();
    const QByteArray content = generatedTicketIni(today.addDays(-1), 7300);
    writeFile(iniPath, content);
    TIssueLog(logPath).EnsureExists();

    constexpr int runs = 60;
    qint32 number = 0;
    // Both objects are built anew in each run, so their construction counts towards the time; the
    // runs issue 1 to 60, all for today.
    const double issue = medianMicros(runs, [&] {
        ++number;
        TTicketStore(iniPath).WriteIssue(RegionalDate(today), number);
        TIssueLog(logPath).AppendIssue(QDateTime::currentDateTime(), number);
    });

    const QString barePath = dir.filePath(QStringLiteral("bare.ini"));
    const QByteArray bareLog = QFile::encodeName(dir.filePath(QStringLiteral("bare.sys")));
    const double bare = medianMicros(runs, [&] {
        // Each replace writes the whole generated content again, so the floor grows with the file
        // as well.
        for (int i = 0; i < 3; ++i)
            DurableFile::replace(barePath, content);
        const int fd = ::open(bareLog.constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        const char line[] = "08.03.2024 14:05:09 57\r\n";
        // sizeof counts the closing zero byte: 25 - 1 leaves the 24 bytes of the line.
        if (::write(fd, line, sizeof line - 1) < 0)
            std::perror("write");
        ::fdatasync(fd);
        ::close(fd);
    });

    // Lies inside the generated days: 3999 days before the last one, so its section holds 50 +
    // 3999 % 300 = 149.
    const QString someDay = RegionalDate(today.addDays(-4000));
    const double freshRead = medianMicros(runs, [&] { TTicketStore(iniPath).ReadDayCount(someDay); });
    const TTicketStore openStore(iniPath);
    // Read once outside the timing, so that no timed run is this store's first read.
    openStore.ReadDayCount(someDay);
    const double warmRead = medianMicros(1000, [&] { openStore.ReadDayCount(someDay); });

    std::printf("ticket.ini: %d day sections, %lld bytes\n", 7300, static_cast<long long>(content.size()));
    std::printf("issue (WriteIssue + AppendIssue), median:      %9.1f us\n", issue);
    std::printf("bare durable writes (3 replaces + 1 append):   %9.1f us\n", bare);
    std::printf("issue ratio:                                   %9.2f (goal <= 2)\n", issue / bare);
    std::printf("ReadDayCount, new store (read + parse):        %9.1f us\n", freshRead);
    std::printf("ReadDayCount, file unchanged since last read:  %9.1f us\n", warmRead);
    return 0;
}
