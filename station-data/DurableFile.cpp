#include "DurableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

int writeFully(int fd, const QByteArray& data) {
    const char* cursor = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, cursor, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        cursor += written;
        left -= written;
    }
    return 0;
}
} // namespace

int DurableFile::readAll(const QString& path, QByteArray& content) {
    content.clear();
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat info {};
    // Read straight into the content; one byte more sees the end at once.
    qsizetype capacity = ::fstat(fd, &info) == 0 && info.st_size > 0 ? qsizetype(info.st_size) + 1 : 65536;
    content.reserve(capacity); // just this much: resize() alone would take more
    content.resize(capacity);
    qsizetype filled = 0;
    int error = 0;
    for (;;) {
        if (filled == capacity) {
            capacity *= 2;
            content.resize(capacity);
        }
        const ssize_t got = ::read(fd, content.data() + filled, size_t(capacity - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        if (got == 0)
            break;
        filled += got;
    }
    content.resize(filled);
    ::close(fd);
    if (error)
        content.clear();
    return error;
}

int DurableFile::syncFolderOf(const QString& path) {
    const int dirFd =
        ::open(encoded(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return errno;
    const int error = ::fsync(dirFd) == 0 ? 0 : errno;
    ::close(dirFd);
    return error;
}

int DurableFile::checkWritable(const QString& path) {
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return errno == ENOENT ? 0 : errno;
}

int DurableFile::replace(const QString& path, const QByteArray& content) {
    const QByteArray target = encoded(path);
    const QByteArray temporary = target + ".tmp";

    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;

    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = 0;
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
        error = errno;
    if (!error)
        error = writeFully(fd, content);
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.constData());
        return error;
    }
    return syncFolderOf(path);
}

DurableFile::ExclusiveLock::ExclusiveLock(const QString& lockPath, int timeoutMs) {
    m_fd = ::open(encoded(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        m_error = errno;
        return;
    }
    constexpr int stepMs = 2;
    for (int waited = 0;; waited += stepMs) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_error = errno;
            break;
        }
        if (waited >= timeoutMs) {
            m_error = EWOULDBLOCK;
            break;
        }
        QThread::msleep(stepMs);
    }
    ::close(m_fd);
    m_fd = -1;
}

DurableFile::ExclusiveLock::~ExclusiveLock() {
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}
