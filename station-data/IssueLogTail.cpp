// The end of the issue log, read backwards: the numbers a day has logged.
#include "IssueLog.h"

#include "DurableFile.h"
#include "FileErrorText.h"
#include "LogLine.h"
#include "SharedFolder.h"
#include "StationCalendar.h"
#include "StationError.h"

#include <QHash>
#include <QSet>

#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Where the backward read ends: once it has passed over the lines of this many
// other days since the last line of the day it met (or since the log's end).
//
// Kalvo appends in the order things happen, so the day's lines stand at the
// end of the log, or, where the clock was moved to another day and back
// since, behind the lines issued on those other days. The lines before the
// day's first issue are the days before it, one after the other. So the read
// finds every line of the day unless the clock visited more than this many
// other days, with an issue on each, between two issues of the day: a start
// reads about the last month of a log, never its whole history, and an issue
// reads only what was appended since (DayMark).
constexpr int OtherDaysPassedOver = 31;
// Dates this far either side of the day are told apart; a line of a date
// further away counts as another day for each run of such lines.
constexpr int KnownDaysEitherSide = 2 * 366;
// A line longer than this is no log line, and nothing before it is read: a
// log line is a time stamp and a number.
constexpr qsizetype LongestLine = 1024;
constexpr qsizetype BlockSize = 65536;

enum class Step { Go, Stop };

// The date keys of the days around the day, in each format the station's
// files use, each with its distance in days. A key's distance is worked out
// when a line first shows it, and kept: a scan meets few distinct keys.
class KnownDays {
public:
    KnownDays(const StationCalendar& calendar, const QDate& day)
        : m_calendar(&calendar)
        , m_day(day)
        , m_dayKeys(calendar.keysOf(day)) {
        // A key of the day is the day's, also where another format writes
        // another day the same way.
        for (const QByteArray& key : std::as_const(m_dayKeys))
            m_offsets.insert(key, 0);
    }

    // The day's keys, the station's own first.
    const QList<QByteArray>& dayKeys() const { return m_dayKeys; }
    // The distance of the key's day from the day, if it is one of them.
    // Where a key names several of them, the latest counts.
    std::optional<int> offsetOf(QByteArrayView key) const {
        const QByteArray text = key.toByteArray();
        auto found = m_offsets.constFind(text);
        if (found == m_offsets.cend()) {
            std::optional<int> offset;
            for (const QDate& named : m_calendar->daysOf(key)) {
                const qint64 distance = m_day.daysTo(named);
                if (distance != 0 && qAbs(distance) <= KnownDaysEitherSide)
                    offset = qMax(offset.value_or(int(distance)), int(distance));
            }
            found = m_offsets.insert(text, offset);
        }
        return *found;
    }

private:
    const StationCalendar* m_calendar;
    QDate m_day;
    QList<QByteArray> m_dayKeys;
    mutable QHash<QByteArray, std::optional<int>> m_offsets;
};

// Which of the keys the stamp begins with: -1 for none.
qsizetype keyOfStamp(QByteArrayView stamp, const QList<QByteArray>& keys) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (LogLine::StampHasKey(stamp, keys.at(i)))
            return i;
    }
    return -1;
}

class DayScan {
public:
    DayScan(const StationCalendar& calendar, const QDate& day)
        : m_days(calendar, day) {}

    qint32 highest() const { return m_highest; }
    qint32 highestOwn() const { return m_highestOwn; }
    // The highest number of each other day met, by its distance from the day.
    const QHash<int, qint32>& otherDays() const { return m_highestOf; }

    // One line, without its line end, from the last to the first.
    Step take(QByteArrayView line) {
        if (line.size() > LongestLine)
            return Step::Stop;
        QByteArrayView stamp;
        qint32 number = 0;
        if (!LogLine::Split(line, stamp, number))
            return Step::Go; // no log line: passed over
        if (const qsizetype key = keyOfStamp(stamp, m_days.dayKeys()); key >= 0) {
            m_highest = qMax(m_highest, number);
            if (key == 0)
                m_highestOwn = qMax(m_highestOwn, number);
            m_passedOver.clear();
            m_lastOther.clear();
            return Step::Go;
        }
        // Lines of one day stand together: most lines are of the day before.
        if (!m_lastOther.isEmpty() && LogLine::StampHasKey(stamp, m_lastOther)) {
            note(m_lastOtherOffset, number);
            return Step::Go;
        }
        // The key and the time may both hold blanks: every cut is tried.
        for (qsizetype cut = stamp.size(); cut > 0; cut = stamp.first(cut).lastIndexOf(' ')) {
            const QByteArrayView key = stamp.first(cut);
            if (const std::optional<int> offset = m_days.offsetOf(key)) {
                m_lastOther = key.toByteArray();
                m_lastOtherOffset = *offset;
                note(*offset, number);
                m_passedOver.insert(*offset);
                return m_passedOver.size() > OtherDaysPassedOver ? Step::Stop : Step::Go;
            }
        }
        // A date further away, or none: a run of such lines counts as one day.
        if (m_lastOther != FarDay) {
            m_lastOther = FarDay;
            m_lastOtherOffset = FarOffset;
            m_passedOver.insert(FarOffset + m_farRuns++);
        }
        return m_passedOver.size() > OtherDaysPassedOver ? Step::Stop : Step::Go;
    }

private:
    static constexpr char FarDay[] = "\n";
    static constexpr int FarOffset = 4 * KnownDaysEitherSide;

    void note(int offset, qint32 number) {
        if (offset == FarOffset)
            return;
        qint32& highest = m_highestOf[offset];
        highest = qMax(highest, number);
    }

    KnownDays m_days;
    QSet<int> m_passedOver; // other days passed over since the day's last line
    QHash<int, qint32> m_highestOf;
    QByteArray m_lastOther;
    int m_lastOtherOffset = 0;
    int m_farRuns = 0;
    qint32 m_highest = 0;
    qint32 m_highestOwn = 0;
};

// Reads the bytes [start, end) of the file, whole.
int readRange(int fd, off_t start, off_t end, QByteArray& bytes) {
    bytes.resize(qsizetype(end - start));
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + filled, size_t(bytes.size() - filled), start + filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO;
        filled += got;
    }
    return 0;
}
} // namespace

qint32 TIssueLog::HighestNumberOfDay(const QDate& day, DayMark* mark, QMap<QDate, qint32>* otherDays) const {
    return HighestNumberOfDay(StationCalendar(), day, mark, otherDays);
}

qint32 TIssueLog::HighestNumberOfDay(const StationCalendar& calendar, const QDate& day, DayMark* mark,
                                     QMap<QDate, qint32>* otherDays, qint32* highestOwn) const {
    const QString path = target();
    const QList<QByteArray> dayKeys = calendar.keysOf(day);
    const int fd = DurableFile::openRegular(path, O_RDONLY);
    if (otherDays)
        otherDays->clear();
    if (fd == -ENOENT) {
        if (mark)
            *mark = DayMark{};
        if (highestOwn)
            *highestOwn = 0;
        return 0;
    }
    if (fd < 0)
        fail(-fd, path);
    const auto failWith = [&](int error) {
        ::close(fd);
        fail(error, path);
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        failWith(errno);
    // A log with a second name may hold lines nobody issued here.
    if (const int refusal = SharedFolder::checkShared(fd, path))
        failWith(refusal);

    // The log only grows: after a scan of this file for this day, only what
    // was appended since is read.
    if (mark && !otherDays && mark->day == day && mark->keys == dayKeys &&
        mark->file.isSameFile(FileStamp::of(info)) && mark->scannedTo <= qint64(info.st_size)) {
        QByteArray appended;
        if (const int error = readRange(fd, off_t(mark->scannedTo), info.st_size, appended))
            failWith(error);
        ::close(fd);
        // Whole lines only: a line being written is read at the next scan.
        const qsizetype complete = appended.lastIndexOf('\n') + 1;
        for (qsizetype begin = 0; begin < complete;) {
            const qsizetype end = appended.indexOf('\n', begin);
            QByteArrayView stamp;
            qint32 number = 0;
            if (LogLine::Split(QByteArrayView(appended).sliced(begin, end - begin), stamp, number)) {
                const qsizetype key = keyOfStamp(stamp, dayKeys);
                if (key >= 0)
                    mark->highest = qMax(mark->highest, number);
                if (key == 0)
                    mark->highestOwn = qMax(mark->highestOwn, number);
            }
            begin = end + 1;
        }
        mark->scannedTo += complete;
        if (highestOwn)
            *highestOwn = mark->highestOwn;
        return mark->highest;
    }

    DayScan scan(calendar, day);
    // Lines are taken from the last to the first; `partial` holds the start
    // of the line that the block read before this one began within.
    QByteArray partial;
    QByteArray block;
    off_t end = info.st_size;
    bool stopped = false;
    bool endsWithLineEnd = true;
    while (end > 0 && !stopped) {
        const off_t start = qMax<off_t>(0, end - BlockSize);
        if (const int error = readRange(fd, start, end, block))
            failWith(error);
        if (end == info.st_size)
            endsWithLineEnd = block.endsWith('\n');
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
        if (partial.size() > LongestLine)
            stopped = true; // no log line, however it began
        end = start;
    }
    if (!stopped && !partial.isEmpty())
        scan.take(partial); // the file's first line
    ::close(fd);
    if (otherDays) {
        for (auto other = scan.otherDays().cbegin(); other != scan.otherDays().cend(); ++other)
            otherDays->insert(day.addDays(other.key()), other.value());
    }
    if (mark) {
        // The next scan goes on after this one's end; where the last line was
        // still being written, it reads the whole end again.
        *mark = endsWithLineEnd ? DayMark{day,
                                          FileStamp::of(info),
                                          qint64(info.st_size),
                                          scan.highest(),
                                          scan.highestOwn(),
                                          dayKeys}
                                : DayMark{};
    }
    if (highestOwn)
        *highestOwn = scan.highestOwn();
    return scan.highest();
}
