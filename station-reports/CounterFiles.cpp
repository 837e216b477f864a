#include "CounterFiles.h"

#include "Descriptor.h"

#include "DurableFile.h"
#include "FileErrorText.h"
#include "FileLock.h"
#include "IniInteger.h"
#include "IssueLog.h"
#include "SharedFolder.h"
#include "StationError.h"
#include "TicketStore.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A block of the log per read: a slow folder shows progress at each.
constexpr qsizetype LogBlock = 256 * 1024;
// The bytes before the point read up to that tell a log from another.
constexpr qsizetype SealSize = 64;
// File times of a network folder may be whole seconds: a file changed in the
// second it was read (or the next) looks unchanged by them, so it is read
// again until its time is older than that.
constexpr qint64 TimeResolution = 2;

qint64 nanosecondsOf(const timespec& time) {
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

qint64 nowNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanosecondsOf(now);
}

// How much later than a file's times a change must come to show in them.
// Times in whole seconds (sftp, FAT): as above. Times with a fraction
// (local disks, NFS, SMB) tell changes apart by the kernel's coarse clock's
// tick; a tenth of a second is well beyond it.
qint64 resolutionOf(const FileStamp& stamp) {
    return stamp.wholeSecondTimes() ? TimeResolution * 1000000000 : 100000000;
}

void answered(ReadProgress* progress, qint64 amount = 1) {
    if (progress)
        progress->answered(amount);
}

QString reasonOf(const QString& path, int error) {
    if (error == SharedFolder::NotRegularFile)
        return NotRegularFileText(path);
    if (error == SharedFolder::ForeignLink)
        return ForeignLinkText(path);
    return QStringLiteral("%1: %2").arg(path, SystemErrorText(error));
}

// Whether the folder holds nothing at all: a mount point whose mount failed.
bool isEmptyFolder(const QString& folder) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    bool empty = true;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

// A counter's store as the day counts read it: the days of one read.
struct DocumentStore {
    const StationDays& days;
    qint64 ReadDayCount(const QDate& day) const { return days.count(day); }
};

void addHours(TPeriodOverview::Hours& into, const TPeriodOverview::Hours& more) {
    for (size_t hour = 0; hour < 24; ++hour)
        into.arrivals[hour] += more.arrivals[hour];
    into.unreadable += more.unreadable;
    for (const QDate& day : {more.logFirst, more.logLast}) {
        if (!day.isValid())
            continue;
        if (!into.logFirst.isValid() || day < into.logFirst)
            into.logFirst = day;
        if (!into.logLast.isValid() || day > into.logLast)
            into.logLast = day;
    }
}
} // namespace

TCounterFiles::TCounterFiles(Station station)
    : m_station(std::move(station)) {
}

void TCounterFiles::Refresh(ReadProgress* progress) {
    m_lastLogBytes = 0;
    m_lastIniBytes = 0;
    if (!m_station.own) {
        refreshStore(progress);
        if (!m_reached)
            return;
    }
    refreshLog(progress);
}

void TCounterFiles::refreshStore(ReadProgress* progress) {
    const auto notReached = [this](QString reason) {
        m_reached = false;
        m_reason = std::move(reason);
        m_store.reset();
        m_days.reset();
    };
    const QString folder = QFileInfo(m_station.iniPath).absolutePath();
    struct stat info {};
    const int folderError = ::stat(QFile::encodeName(folder).constData(), &info) != 0
                                ? errno
                                : (S_ISDIR(info.st_mode) ? 0 : ENOTDIR);
    answered(progress);
    if (folderError)
        return notReached(reasonOf(folder, folderError));

    QString path;
    int error = SharedFolder::resolveLinks(m_station.iniPath, path);
    if (error)
        return notReached(reasonOf(error == SharedFolder::ForeignLink ? path : m_station.iniPath, error));
    const Descriptor file(DurableFile::openRegular(path, O_RDONLY));
    answered(progress);
    if (file.get() == -ENOENT) {
        // No counter without tickets: a folder without its store is the
        // wrong folder, or the mount point of a mount that failed.
        const bool empty = isEmptyFolder(folder);
        answered(progress);
        return notReached(
            empty
                ? QStringLiteral("der Ordner %1 ist leer – vermutlich ist das Netzlaufwerk nicht eingebunden")
                      .arg(folder)
                : QStringLiteral("im Ordner %1 liegt keine ticket.ini – vermutlich ist es nicht der "
                                 "Ordner einer Station")
                      .arg(folder));
    }
    if (file.get() < 0)
        return notReached(reasonOf(m_station.iniPath, -file.get()));
    const FileStamp stamp = FileStamp::ofDescriptor(file.get());
    if (!stamp.exists)
        return notReached(reasonOf(m_station.iniPath, errno));
    if (m_store && stamp == m_storeStamp && stamp.modified.tv_sec + TimeResolution < m_storeReadAt) {
        m_reached = true;
        m_reason.clear();
        return;
    }
    const qint64 readAt = ::time(nullptr);
    // Read whole from the one open file: one that Kalvo renames over it
    // meanwhile is read as it was, never half of each.
    QByteArray content;
    error = DurableFile::readDescriptor(file.get(), content);
    answered(progress, content.size());
    if (error)
        return notReached(reasonOf(m_station.iniPath, error));
    m_lastIniBytes = content.size();
    m_store = std::make_shared<const IniDocument>(std::move(content));
    m_days = std::make_shared<const StationDays>(*m_store);
    m_storeStamp = stamp;
    m_storeReadAt = readAt;
    m_reached = true;
    m_reason.clear();
}

StationCalendar TCounterFiles::storeCalendar() const {
    if (m_station.own)
        return TTicketStore(m_station.iniPath).ReadCalendar();
    return m_days ? m_days->calendar() : StationCalendar();
}

void TCounterFiles::restartLog(const StationCalendar& calendar) {
    m_lines = TPeriodOverview::ArrivalTally(calendar);
    m_logDone = 0;
    m_logSeal.clear();
    m_logHash.reset();
    m_unfinished.clear();
}

bool TCounterFiles::keptPartUnchanged(int fd, off_t size, ReadProgress* progress) {
    if (m_logDone == 0)
        return true;
    if (size < m_logDone)
        return false; // cut short
    // The bytes just before the point read up to first: a log replaced by
    // another is told by them at the cost of one small read.
    QByteArray seal(m_logSeal.size(), Qt::Uninitialized);
    for (;;) {
        const ssize_t got =
            ::pread(fd, seal.data(), size_t(seal.size()), off_t(m_logDone - m_logSeal.size()));
        if (got < 0 && errno == EINTR)
            continue;
        answered(progress, qMax<ssize_t>(got, 0));
        m_lastLogBytes += qMax<ssize_t>(got, 0);
        if (got != ssize_t(seal.size()) || seal != m_logSeal)
            return false;
        break;
    }
    // Then every byte counted: nothing in the file's state tells Kalvo's
    // append from a rewrite of earlier lines, so only the bytes do.
    QCryptographicHash hash(LogHash);
    QByteArray block(LogBlock, Qt::Uninitialized);
    for (qint64 offset = 0; offset < m_logDone;) {
        const ssize_t got =
            ::pread(fd, block.data(), size_t(qMin<qint64>(LogBlock, m_logDone - offset)), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        hash.addData(QByteArrayView(block.constData(), got));
        offset += got;
        m_lastLogBytes += got;
        answered(progress, got);
    }
    return hash.result() == m_logHash.result();
}

void TCounterFiles::refreshLog(ReadProgress* progress) {
    QString path;
    // The log's error, its file and its cause named, as "Protokoll" says it.
    const auto cannotOpen = [&](int error, const QString& holder = QString()) {
        m_logError = TIssueLog::CannotOpenText(m_station.logPath, error, path, holder);
    };
    if (const int refusal = SharedFolder::resolveLinks(m_station.logPath, path)) {
        m_logError = m_station.own ? FileErrorText(refusal, path)
                                   : TIssueLog::CannotOpenText(m_station.logPath, refusal, path);
        return;
    }
    const Descriptor file(DurableFile::openRegular(path, O_RDONLY));
    answered(progress);
    if (m_station.own && file.get() == -SharedFolder::NotRegularFile) {
        m_logError = FileErrorText(SharedFolder::NotRegularFile, path);
        return;
    }
    if (file.get() < 0)
        return cannotOpen(-file.get());
    // The own log is read as the listing reads it: not while Kalvo appends.
    // Another counter's log lies on a read-only mount: nothing is locked.
    QString holder;
    if (m_station.own) {
        if (const int error = FileLock::lockForReading(file.get(), path, &holder))
            return cannotOpen(error, holder);
    }
    // Taken before the file's state: a change after this has a later time.
    const qint64 readAt = nowNanoseconds();
    const FileStamp stamp = FileStamp::ofDescriptor(file.get());
    if (!stamp.exists)
        return cannotOpen(errno);
    // What was counted is kept only where it is proved: the same file, of
    // the same size and times as at the last read, those times older than
    // that read by more than their resolution (resolutionOf(): a change
    // within the same second leaves whole-second times as they were), or
    // else every byte counted as it was. Whoever asks, a live look or a new
    // period, and whatever changed: a log rewritten in place, at the same
    // size or grown since, is counted anew, never from the old tally.
    const bool untouched =
        stamp == m_logStamp && m_logStamp.newestNanoseconds() + resolutionOf(m_logStamp) < m_logReadAt;
    const bool same = untouched || keptPartUnchanged(file.get(), stamp.size, progress);
    // The log's days are read as the store's calendar reads them; another
    // calendar (the store's days now in another format) reads them anew.
    const StationCalendar calendar = storeCalendar();
    if (!same || !(calendar == m_lines.calendar()))
        restartLog(calendar);
    m_logStamp = stamp;
    m_logReadAt = readAt;

    // The log from the point read up to, in blocks; only whole lines are
    // counted for good, a last line still being written is kept apart.
    QByteArray pending;
    qint64 offset = m_logDone;
    for (;;) {
        const qsizetype kept = pending.size();
        pending.resize(kept + LogBlock);
        const ssize_t got = ::pread(file.get(), pending.data() + kept, size_t(LogBlock), off_t(offset));
        if (got < 0) {
            if (errno == EINTR) {
                pending.resize(kept);
                continue;
            }
            return cannotOpen(errno);
        }
        pending.resize(kept + got);
        if (got == 0)
            break;
        offset += got;
        m_lastLogBytes += got;
        answered(progress, got);
        const qsizetype lineEnd = pending.lastIndexOf('\n');
        if (lineEnd < 0)
            continue;
        const qsizetype whole = lineEnd + 1;
        m_lines.add(pending.constData(), whole);
        m_logHash.addData(QByteArrayView(pending.constData(), whole));
        m_logDone += whole;
        m_logSeal = whole >= SealSize ? QByteArray(pending.constData() + whole - SealSize, SealSize)
                                      : (m_logSeal + QByteArray(pending.constData(), whole)).right(SealSize);
        pending.remove(0, whole);
    }
    m_unfinished = std::move(pending);
    m_logError.clear();
}

TPeriodOverview::Counter TCounterFiles::Figures(const QDate& first, const QDate& last,
                                                const std::atomic<bool>* cancelled) const {
    TPeriodOverview::Counter counter;
    counter.name = m_station.name;
    if (!m_station.own && !m_reached) {
        counter.reached = false;
        counter.reason = m_reason;
        return counter;
    }
    if (m_station.own) {
        const TTicketStore store(m_station.iniPath);
        counter.days = TPeriodOverview::ReadDays(store, first, last, cancelled);
        counter.ambiguous = TPeriodOverview::AmbiguousOf(store.ReadDays(), first, last);
    } else {
        const StationDays empty;
        const StationDays& days = m_days ? *m_days : empty;
        counter.days = TPeriodOverview::ReadDays(DocumentStore{days}, first, last, cancelled);
        counter.ambiguous = TPeriodOverview::AmbiguousOf(days, first, last);
    }
    counter.totals = TPeriodOverview::Sum(counter.days);
    if (!m_logError.isEmpty()) {
        counter.logError = m_logError;
        return counter;
    }
    TPeriodOverview::Hours hours = m_lines.hours(first, last);
    if (!m_unfinished.isEmpty()) {
        TPeriodOverview::ArrivalTally lastLine(m_lines.calendar());
        lastLine.add(m_unfinished.constData(), m_unfinished.size());
        addHours(hours, lastLine.hours(first, last));
    }
    counter.hours = hours;
    return counter;
}
