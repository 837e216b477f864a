#include "IssueLog.h"

#include "Descriptor.h"

#include "DurableFile.h"
#include "FileErrorText.h"
#include "FileLock.h"
#include "SharedFolder.h"
#include "StationCalendar.h"
#include "StationError.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One value for all logs of the process; atomic, so it may be changed while another thread reads
// it.
std::atomic<int> appendWaitMs{5000};
} // namespace

int TIssueLog::AppendWaitMs() {
    return appendWaitMs.load();
}

void TIssueLog::setAppendWaitForTesting(int milliseconds) {
    appendWaitMs.store(milliseconds);
}

TIssueLog::TIssueLog(QString path)
    : m_path(std::move(path)) {
}

// Takes positive error numbers: callers negate the negative results that stand in for a
// descriptor.
void TIssueLog::fail(int error, const QString& failedPath) const {
    throw StationError(FileErrorText(error, failedPath));
}

QString TIssueLog::target() const {
    QString resolved;
    if (const int refusal = SharedFolder::resolveLinks(m_path, resolved))
        fail(refusal, resolved);
    return resolved;
}

void TIssueLog::EnsureExists() const {
    // A link at the name is followed: its target is the log, created there.
    const QString file = target();
    const QByteArray path = QFile::encodeName(file);
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0) {
        if (S_ISREG(info.st_mode))
            return;
        fail(SharedFolder::NotRegularFile, file);
    }
    const Descriptor created(DurableFile::createExclusive(file, O_WRONLY));
    if (created.get() < 0) {
        if (created.get() == -EEXIST && ::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode))
            return; // created by someone else meanwhile
        fail(created.get() == -EEXIST ? int(SharedFolder::NotRegularFile) : -created.get(), file);
    }
    if (const int error = DurableFile::syncFolderOf(file))
        fail(error, file);
}

QString TIssueLog::WritableByOthersWarning() const {
    QString resolved;
    if (SharedFolder::resolveLinks(m_path, resolved))
        return {};
    return WritableByOthersText(resolved);
}

void TIssueLog::AppendIssue(const QDateTime& moment, qint32 number) const {
    AppendIssue(StationCalendar(), moment, number);
}

void TIssueLog::AppendIssue(const StationCalendar& calendar, const QDateTime& moment, qint32 number) const {
    const QString path = target();
    const Descriptor file(DurableFile::openRegular(path, O_WRONLY | O_APPEND));
    if (file.get() < 0)
        fail(-file.get(), path);
    // The witness of every number is written through its one name only.
    if (const int refusal = SharedFolder::checkShared(file.get(), path))
        fail(refusal, path);
    // A reader (Ostrim's log or overview) holds its shared lock for the time
    // of one read: the append waits for it, a bounded time.
    QString holder;
    if (const int error = FileLock::waitForLock(file.get(), LOCK_EX, AppendWaitMs(), path, &holder))
        throw StationError(FileErrorText(error, path, holder));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        fail(errno, path);

    const QByteArray line = calendar.stamp(moment) + ' ' + QByteArray::number(number) + "\r\n";
    const char* cursor = line.constData();
    qsizetype left = line.size();
    int error = 0;
    while (left > 0 && !error) {
        const ssize_t written = ::write(file.get(), cursor, size_t(left));
        if (written < 0) {
            if (errno != EINTR)
                error = errno;
            continue;
        }
        cursor += written;
        left -= written;
    }
    if (!error && ::fdatasync(file.get()) != 0)
        error = errno;
    if (error) {
        // No torn line stays behind.
        if (::ftruncate(file.get(), info.st_size) == 0)
            ::fdatasync(file.get());
        fail(error, path);
    }
}

QString TIssueLog::CannotOpenText(const QString& path, int error, const QString& file,
                                  const QString& holder) {
    return QStringLiteral("Datei %1 kann nicht geöffnet werden: %2")
        .arg(path, FileCauseText(error, file, holder, FileUse::Read));
}

QByteArray TIssueLog::ReadText() const {
    const QString path = target();
    const Descriptor file(DurableFile::openRegular(path, O_RDONLY));
    if (file.get() == -SharedFolder::NotRegularFile)
        fail(SharedFolder::NotRegularFile, path);
    if (file.get() < 0)
        throw StationError(CannotOpenText(m_path, -file.get(), path));
    // Not while Kalvo appends: the append waits for readers, a read waits
    // for nobody, and says who holds the log.
    QString holder;
    if (const int error = FileLock::lockForReading(file.get(), path, &holder))
        throw StationError(CannotOpenText(m_path, error, path, holder));
    QByteArray content;
    if (const int error = DurableFile::readDescriptor(file.get(), content))
        throw StationError(CannotOpenText(m_path, error, path));
    return content;
}

QStringList TIssueLog::ReadAll() const {
    const QByteArray content = ReadText();
    QStringList lines;
    qsizetype begin = 0;
    while (begin < content.size()) {
        // "a\r\nb" gives "a" and "b": the last line needs no line end. "a\n" gives one line, not
        // an empty second one, and an empty file gives none.
        qsizetype newline = content.indexOf('\n', begin);
        const qsizetype next = newline < 0 ? content.size() : newline + 1;
        qsizetype end = newline < 0 ? content.size() : newline;
        if (end > begin && content[end - 1] == '\r')
            --end;
        lines.append(QString::fromLocal8Bit(content.constData() + begin, end - begin));
        begin = next;
    }
    return lines;
}
