#include "WriteGeneration.h"

#include "DurableFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

WriteGeneration::WriteGeneration(const QString& lockPath) {
    const int fd = DurableFile::openRegular(lockPath, O_RDONLY);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size >= Size) {
        void* mapped = ::mmap(nullptr, size_t(Size), PROT_READ, MAP_SHARED, fd, 0);
        if (mapped != MAP_FAILED)
            m_counter = static_cast<const quint64*>(mapped);
    }
    ::close(fd);
}

WriteGeneration::~WriteGeneration() {
    if (m_counter)
        ::munmap(const_cast<quint64*>(m_counter), size_t(Size));
}

int WriteGeneration::prepare(int lockFd) {
    struct stat info {};
    if (::fstat(lockFd, &info) != 0)
        return errno;
    if (info.st_size >= Size)
        return 0;
    const quint64 zero = 0;
    if (::pwrite(lockFd, &zero, sizeof zero, 0) != ssize_t(sizeof zero))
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
