// Child process for the station data tests: performs writes the way Kalvo and
// Ostrim do, so that tests can kill it, race it or run it without rights.
#include "DurableFile.h"
#include "IssueLog.h"
#include "RegionalDate.h"
#include "SharedFolder.h"
#include "StationError.h"
#include "TicketStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    // The throwaway accounts of the shared-folder tests (65533, 65534) are
    // in no group of the system: here they count as the station's members.
    SharedFolder::setStationMembersForTesting({65533, 65534});
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() < 3) {
        out << "usage: storetool issue-loop|issue|pin|key-loop|ensure|append|read PATH ...\n";
        return 2;
    }
    const QString command = args[1];
    const QString path = args[2];
    try {
        if (command == QLatin1String("issue-loop")) {
            // Issues numbers from the stored counter on, one day section per 50 numbers.
            // Says "written" once the first issue is on disk, so that a test
            // can time its kill from there.
            TTicketStore store(path);
            qint32 number = store.ReadCounter();
            for (bool first = true;; first = false) {
                ++number;
                const QDate day = QDate(2024, 1, 1).addDays(number / 50);
                store.WriteIssue(RegionalDate(day), number);
                if (first) {
                    std::fputs("written\n", stdout);
                    std::fflush(stdout);
                }
            }
        } else if (command == QLatin1String("issue")) {
            TTicketStore(path).WriteIssue(args.value(3), args.value(4).toInt());
        } else if (command == QLatin1String("pin")) {
            TTicketStore(path).WritePinValue(args.value(3));
        } else if (command == QLatin1String("key-loop")) {
            // Adds the sections PREFIX-1 .. PREFIX-count, each by a write of its own.
            TTicketStore store(path);
            const QString prefix = args.value(3);
            const int count = args.value(4).toInt();
            for (int i = 1; i <= count; ++i)
                store.WriteIssue(prefix + QLatin1Char('-') + QString::number(i), i);
        } else if (command == QLatin1String("ensure")) {
            TIssueLog(path).EnsureExists();
        } else if (command == QLatin1String("append")) {
            TIssueLog(path).AppendIssue(QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9)), args.value(3).toInt());
        } else if (command == QLatin1String("storm")) {
            // Kalvo's way of writing, as fast as it goes: a whole new
            // ticket.ini renamed over the old one, again and again. In
            // version k every day of 2024 counts k, so a reader can tell a
            // whole version from a mix. Says "written" after the first.
            for (qint32 version = 1;; ++version) {
                QByteArray content;
                for (QDate day(2024, 1, 1); day.year() == 2024; day = day.addDays(1))
                    content += '[' + RegionalDate(day).toLocal8Bit() +
                               "]\r\nNr=" + QByteArray::number(version) + "\r\n";
                if (DurableFile::replace(path, content) != 0) {
                    out << "cannot write\n";
                    return 1;
                }
                if (version == 1) {
                    std::fputs("written\n", stdout);
                    std::fflush(stdout);
                }
            }
        } else if (command == QLatin1String("hold-shared")) {
            // A reader of the log that takes its time: the shared lock for
            // the given milliseconds, "locked" once it holds it.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_SH) != 0) {
                out << "cannot lock\n";
                return 1;
            }
            std::fputs("locked\n", stdout);
            std::fflush(stdout);
            QThread::msleep(args.value(3).toULong());
            ::close(fd);
        } else if (command == QLatin1String("read")) {
            out << TIssueLog(path).ReadAll().join(QLatin1Char('\n')) << '\n';
        } else {
            out << "unknown command\n";
            return 2;
        }
    } catch (const StationError& error) {
        out << error.text() << '\n';
        return 1;
    }
    out << "ok\n";
    return 0;
}
