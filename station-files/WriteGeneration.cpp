#include "WriteGeneration.h"

#include "DurableFile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

WriteGeneration::WriteGeneration(const QString& lockPath) {
    const int fd = DurableFile::openRegular(lockPath, O_RDONLY);
    if (fd >= 0)
        m_fd = fd;
}

WriteGeneration::~WriteGeneration() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<quint64> WriteGeneration::current() const {
    if (m_fd < 0)
        return std::nullopt;
    quint64 counter = 0;
    if (::pread(m_fd, &counter, sizeof counter, 0) != ssize_t(sizeof counter))
        return std::nullopt;
    return counter;
}

int WriteGeneration::prepare(int lockFd) {
    struct stat info {};
    if (::fstat(lockFd, &info) != 0)
        return errno;
    if (info.st_size >= Size)
        return 0;
    // A new counter, or one that was cut short: it starts where no reader's
    // copy can have seen it (a reader's count of an earlier life of the file
    // would match a counter started at 0 again).
    const quint64 start = QRandomGenerator::system()->generate64();
    if (::pwrite(lockFd, &start, sizeof start, 0) != ssize_t(sizeof start))
        return errno ? errno : ENOSPC;
    return 0;
}

void WriteGeneration::bump(int lockFd) {
    quint64 counter = 0;
    if (::pread(lockFd, &counter, sizeof counter, 0) != ssize_t(sizeof counter))
        counter = 0;
    ++counter;
    // The bytes exist already (prepare), so this rewrites them in place.
    [[maybe_unused]] const ssize_t written = ::pwrite(lockFd, &counter, sizeof counter, 0);
}
