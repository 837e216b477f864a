#include "IssueLog.h"

#include "DateKey.h"
#include "DurableFile.h"
#include "FileErrorText.h"
#include "StationError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Closes the descriptor (and so releases its lock) on every path.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};
} // namespace

TIssueLog::TIssueLog(QString path)
    : m_path(std::move(path)) {
}

void TIssueLog::fail(int error) const {
    fail(error, m_path);
}

void TIssueLog::fail(int error, const QString& failedPath) const {
    throw StationError(FileErrorText(error, failedPath));
}

void TIssueLog::EnsureExists() const {
    // A link at the name is followed: its target is the log, created there.
    const QString target = DurableFile::resolveLinks(m_path);
    const QByteArray path = QFile::encodeName(target);
    struct stat info {};
    if (::stat(path.constData(), &info) == 0) {
        if (S_ISREG(info.st_mode))
            return;
        fail(EISDIR, target);
    }
    const Descriptor file(DurableFile::createExclusive(target, O_WRONLY));
    if (file.get() < 0) {
        if (file.get() == -EEXIST && ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode))
            return; // created by someone else meanwhile
        fail(file.get() == -EEXIST ? EISDIR : -file.get(), target);
    }
    if (const int error = DurableFile::syncFolderOf(target))
        fail(error, target);
}

void TIssueLog::AppendIssue(const QDateTime& moment, qint32 number) const {
    const Descriptor file(::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (file.get() < 0)
        fail(errno);
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        fail(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        fail(errno);

    const QByteArray line = LogTimeStamp(moment).toLocal8Bit() + ' ' + QByteArray::number(number) + "\r\n";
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
        fail(error);
    }
}

QByteArray TIssueLog::ReadText() const {
    const auto cannotOpen = [this] {
        return StationError(QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(m_path));
    };
    const Descriptor file(::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0 || ::flock(file.get(), LOCK_SH | LOCK_NB) != 0)
        throw cannotOpen();
    QByteArray content;
    struct stat info {};
    if (::fstat(file.get(), &info) == 0 && info.st_size > 0)
        content.reserve(qsizetype(info.st_size) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw cannotOpen();
        }
        if (got == 0)
            break;
        content.append(buffer, qsizetype(got));
    }
    return content;
}

QStringList TIssueLog::ReadAll() const {
    const QByteArray content = ReadText();
    QStringList lines;
    qsizetype begin = 0;
    while (begin < content.size()) {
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
