#include "FileStamp.h"

#include <QtGlobal>

#include <sys/stat.h>

namespace {
qint64 nanosecondsOf(const timespec& time) {
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

bool sameTime(const timespec& one, const timespec& other) {
    return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}
} // namespace

FileStamp FileStamp::of(const struct stat& info) {
    return FileStamp{true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

FileStamp FileStamp::ofDescriptor(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? of(info) : FileStamp{};
}

FileStamp FileStamp::ofPath(const QByteArray& encodedPath) {
    struct stat info {};
    return ::stat(encodedPath.constData(), &info) == 0 ? of(info) : FileStamp{};
}

FileStamp FileStamp::ofName(const QByteArray& encodedPath) {
    struct stat info {};
    return ::lstat(encodedPath.constData(), &info) == 0 ? of(info) : FileStamp{};
}

qint64 FileStamp::newestNanoseconds() const {
    return qMax(nanosecondsOf(modified), nanosecondsOf(changed));
}

bool FileStamp::operator==(const FileStamp& other) const {
    return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
           sameTime(modified, other.modified) && sameTime(changed, other.changed);
}
