// The end of the issue log, read backwards: the numbers a day has logged.
#include "IssueLog.h"

#include "DateKey.h"
#include "DurableFile.h"
#include "FileErrorText.h"
#include "StationError.h"

#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How far past the day the log is read over lines of later days.
constexpr int LaterDaysPassedOver = 366;
constexpr qsizetype BlockSize = 65536;

enum class Step { Go, Stop };

class DayScan {
public:
    explicit DayScan(const QDate& day)
        : m_day(DateKey(day).toLocal8Bit()) {
        DateKeySequence key(day);
        for (int later = 0; later < LaterDaysPassedOver; ++later) {
            key.stepDay();
            m_laterDays.insert(key.key().toLocal8Bit());
        }
    }

    qint32 highest() const { return m_highest; }

    // One line, without its line end.
    Step take(QByteArrayView line) {
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype lastBlank = line.lastIndexOf(' ');
        if (lastBlank <= 0)
            return Step::Go; // no "<stamp> <number>": passed over
        bool isNumber = false;
        const qint32 number = line.sliced(lastBlank + 1).toInt(&isNumber, 10);
        if (!isNumber)
            return Step::Go;
        // The stamp is the date key, perhaps followed by a blank and the
        // time; either may hold blanks of its own, so every cut is tried.
        const QByteArrayView stamp = line.first(lastBlank);
        for (qsizetype cut = stamp.size(); cut > 0; cut = stamp.first(cut).lastIndexOf(' ')) {
            const QByteArrayView key = stamp.first(cut);
            if (key == m_day) {
                m_highest = qMax(m_highest, number);
                return Step::Go;
            }
            if (m_laterDays.contains(key.toByteArray()))
                return Step::Go;
        }
        return Step::Stop;
    }

private:
    QByteArray m_day;
    QSet<QByteArray> m_laterDays;
    qint32 m_highest = 0;
};
} // namespace

qint32 TIssueLog::HighestNumberOfDay(const QDate& day) const {
    const QString path = target();
    const int fd = DurableFile::openRegular(path, O_RDONLY);
    if (fd == -ENOENT)
        return 0;
    if (fd < 0)
        fail(-fd, path);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        fail(error, path);
    }

    DayScan scan(day);
    // Lines are taken from the last to the first; `partial` holds the start
    // of the line that the block read before this one began within.
    QByteArray partial;
    QByteArray block;
    off_t end = info.st_size;
    bool stopped = false;
    while (end > 0 && !stopped) {
        const off_t start = qMax<off_t>(0, end - BlockSize);
        block.resize(qsizetype(end - start));
        qsizetype filled = 0;
        while (filled < block.size()) {
            const ssize_t got =
                ::pread(fd, block.data() + filled, size_t(block.size() - filled), start + filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                const int error = got < 0 ? errno : EIO;
                ::close(fd);
                fail(error, path);
            }
            filled += got;
        }
        block += partial;
        qsizetype lineEnd = block.size();
        for (qsizetype i = block.size() - 1; i >= 0 && !stopped; --i) {
            if (block[i] != '\n')
                continue;
            if (lineEnd > i + 1)
                stopped = scan.take(QByteArrayView(block).sliced(i + 1, lineEnd - i - 1)) == Step::Stop;
            lineEnd = i;
        }
        partial = block.first(lineEnd);
        end = start;
    }
    if (!stopped && !partial.isEmpty())
        scan.take(partial); // the file's first line
    ::close(fd);
    return scan.highest();
}
