#include "DurableFile.h"

#include "SharedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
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

// The process umask, read without changing it (umask() would, for a moment,
// for every thread of the process).
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Gives the replacement the attributes of the file it replaces where this
// account or root made that file: its mode (never more than read and write
// bits), its group and, for root, its owner. A file another account made
// gives nothing: the replacement gets what a new file gets in the folder
// (NewFileMode, and the folder's group in a set-group-ID folder), so that no
// account can hand its mode to the next writer's file; root still keeps the
// owner.
int takeOverAttributes(int fd, const struct stat& old, const QString& path) {
    const uid_t self = ::geteuid();
    if (old.st_uid != 0 && old.st_uid != self) {
        if (self == 0 && ::fchown(fd, old.st_uid, gid_t(-1)) != 0) {
            // The owner stays only where root may set it.
        }
        return ::fchmod(fd, DurableFile::NewFileMode(path)) == 0 ? 0 : errno;
    }
    if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
        // Not a member of that group: only the mode is kept.
    }
    return ::fchmod(fd, old.st_mode & 0666) == 0 ? 0 : errno;
}

QByteArray freshName(const QByteArray& target) {
    return target + ".tmp-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
}

// An unnamed file in the folder; it gets a name only once it is complete, so a
// crash before that leaves nothing behind. -errno where the file system has no
// unnamed files.
int openUnnamed(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    return fd >= 0 ? fd : -errno;
}

int nameUnnamed(int fd, const QByteArray& name) {
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, procPath, AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}
} // namespace

int DurableFile::openRegular(const QString& path, int accessFlags) {
    const QByteArray name = encoded(path);
    struct stat before {};
    if (::lstat(name.constData(), &before) != 0)
        return -errno;
    // Judged before the open: opening a device or a FIFO may itself act or wait.
    if (!S_ISREG(before.st_mode))
        return S_ISLNK(before.st_mode) ? -ELOOP : -SharedFolder::NotRegularFile;
    const int fd = ::open(name.constData(), accessFlags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return -SharedFolder::NotRegularFile; // replaced in between
    }
    return fd;
}

int DurableFile::readDescriptor(int fd, QByteArray& content) {
    content.clear();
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
    if (error)
        content.clear();
    return error;
}

int DurableFile::readAll(const QString& path, QByteArray& content) {
    content.clear();
    const int fd = openRegular(path, O_RDONLY);
    if (fd < 0)
        return -fd;
    const int error = readDescriptor(fd, content);
    ::close(fd);
    return error;
}

int DurableFile::syncFolderOf(const QString& path) {
    const int dirFd = ::open(encoded(folderOf(path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return errno;
    const int error = ::fsync(dirFd) == 0 ? 0 : errno;
    ::close(dirFd);
    return error;
}

void DurableFile::removeLeftovers(const QString& path) {
    const QFileInfo file(path);
    const QDir folder(file.absolutePath());
    const QString prefix = file.fileName() + QStringLiteral(".tmp-");
    for (const QString& name :
         folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System))
        ::unlink(encoded(folder.filePath(name)).constData()); // never follows a link
}

int DurableFile::checkWritable(const QString& path) {
    const int fd = openRegular(path, O_WRONLY);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return fd == -ENOENT ? 0 : -fd;
}

mode_t DurableFile::NewFileMode(const QString& path) {
    struct stat folder {};
    // The station's shared folder: its group's members alone, whatever the umask.
    if (::stat(encoded(folderOf(path)).constData(), &folder) == 0 && (folder.st_mode & S_ISGID))
        return 0660;
    return 0666 & ~currentUmask();
}

int DurableFile::createExclusive(const QString& path, int accessFlags) {
    const int fd =
        ::open(encoded(path).constData(), accessFlags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -errno;
    if (::fchmod(fd, NewFileMode(path)) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(encoded(path).constData());
        return -error;
    }
    return fd;
}

int DurableFile::openOrCreate(const QString& path, bool readOnlyFallback) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = openRegular(path, O_RDWR);
        if (fd == -EACCES && readOnlyFallback)
            fd = openRegular(path, O_RDONLY);
        if (fd != -ENOENT)
            return fd;
        fd = createExclusive(path, O_RDWR);
        if (fd != -EEXIST)
            return fd;
        // Created by another program in between: open that one.
    }
    return -EEXIST;
}

int DurableFile::replace(const QString& path, const QByteArray& content,
                         const std::function<void()>& beforeRename) {
    const QByteArray target = encoded(path);
    const QByteArray folder = encoded(folderOf(path));

    struct stat existing {};
    const bool exists = ::lstat(target.constData(), &existing) == 0;

    QByteArray named; // the temporary file's name once it has one
    int fd = openUnnamed(folder);
    if (fd < 0) {
        // No unnamed files here: a fresh name, created exclusively.
        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
            named = freshName(target);
            fd = ::open(named.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST)
                return errno;
        }
        if (fd < 0)
            return EEXIST;
    }
    int error =
        exists ? takeOverAttributes(fd, existing, path) : (::fchmod(fd, NewFileMode(path)) == 0 ? 0 : errno);
    if (!error)
        error = writeFully(fd, content);
    if (!error && ::fsync(fd) != 0)
        error = errno;
    for (int attempt = 0; !error && named.isEmpty() && attempt < 8; ++attempt) {
        const QByteArray candidate = freshName(target);
        const int linkError = nameUnnamed(fd, candidate);
        if (linkError == 0)
            named = candidate;
        else if (linkError != EEXIST)
            error = linkError;
    }
    if (!error && named.isEmpty())
        error = EEXIST;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && beforeRename) {
        try {
            beforeRename();
        } catch (...) {
            ::unlink(named.constData());
            throw;
        }
    }
    if (!error && ::rename(named.constData(), target.constData()) != 0)
        error = errno;
    if (error) {
        if (!named.isEmpty())
            ::unlink(named.constData());
        return error;
    }
    return syncFolderOf(path);
}
