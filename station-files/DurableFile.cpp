#include "DurableFile.h"

#include "Diagnostics.h"
#include "LockHolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

namespace {
std::mutex testMembersMutex;
QList<uid_t> testMembers;
} // namespace

void DurableFile::setStationMembersForTesting(const QList<uid_t>& accounts) {
    const std::lock_guard guard(testMembersMutex);
    testMembers = accounts;
}

bool DurableFile::isMemberOf(uid_t account, gid_t group) {
    {
        const std::lock_guard guard(testMembersMutex);
        if (testMembers.contains(account))
            return true;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(account, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return false;
    if (found->pw_gid == group)
        return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
        groups.resize(size_t(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0)
            return false;
    }
    groups.resize(size_t(count));
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

namespace {
int checkSharedStat(const struct stat& info, const QString& path) {
    if (!S_ISREG(info.st_mode))
        return DurableFile::NotRegularFile;
    const QString folder = QFileInfo(path).absolutePath();
    if (!DurableFile::othersMayWrite(folder))
        return 0; // nobody else can have put it there, nor a second name for it
    if (info.st_nlink != 1)
        return DurableFile::SecondName;
    const uid_t self = ::geteuid();
    if (info.st_uid == self || info.st_uid == 0)
        return 0;
    struct stat folderInfo {};
    if (::stat(QFile::encodeName(folder).constData(), &folderInfo) != 0)
        return errno;
    return DurableFile::isMemberOf(info.st_uid, folderInfo.st_gid) ? 0 : DurableFile::UntrustedOwner;
}
} // namespace

int DurableFile::checkShared(int fd, const QString& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    return checkSharedStat(info, path);
}

int DurableFile::checkSharedPath(const QString& path) {
    struct stat info {};
    if (::lstat(encoded(path).constData(), &info) != 0)
        return errno == ENOENT ? 0 : errno;
    return checkSharedStat(info, path);
}

bool DurableFile::othersMayWrite(const QString& folder) {
    struct stat info {};
    if (::stat(encoded(folder).constData(), &info) != 0)
        return true; // not known: the careful answer
    const uid_t self = ::geteuid();
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (info.st_uid != 0 && info.st_uid != self);
}

int DurableFile::resolveLinks(const QString& path, QString& target) {
    QByteArray current = encoded(path);
    const uid_t self = ::geteuid();
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        const qsizetype slash = current.lastIndexOf('/');
        const QByteArray folder = slash < 0    ? QByteArray(".")
                                  : slash == 0 ? QByteArray("/")
                                               : current.left(slash);
        if (info.st_uid != 0 && info.st_uid != self && othersMayWrite(QFile::decodeName(folder))) {
            target = QFile::decodeName(current);
            return ForeignLink;
        }
        char next[PATH_MAX];
        const ssize_t length = ::readlink(current.constData(), next, sizeof next - 1);
        if (length <= 0)
            break;
        const QByteArray text(next, length);
        if (text.startsWith('/'))
            current = text;
        else
            current = (slash < 0 ? QByteArray() : current.left(slash + 1)) + text;
    }
    target = QFile::decodeName(current);
    return 0;
}

int DurableFile::openRegular(const QString& path, int accessFlags) {
    const QByteArray name = encoded(path);
    struct stat before {};
    if (::lstat(name.constData(), &before) != 0)
        return -errno;
    // Judged before the open: opening a device or a FIFO may itself act or wait.
    if (!S_ISREG(before.st_mode))
        return S_ISLNK(before.st_mode) ? -ELOOP : -NotRegularFile;
    const int fd = ::open(name.constData(), accessFlags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return -NotRegularFile; // replaced in between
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

int DurableFile::waitForLock(int fd, int operation, int timeoutMs, const QString& path, QString* holder) {
    if (::flock(fd, operation | LOCK_NB) == 0)
        return 0;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return errno;
    // Another program holds it: waited for, a bounded time, and noted for support.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QThread::msleep(2);
        if (::flock(fd, operation | LOCK_NB) == 0) {
            Diagnostics::note(
                QStringLiteral("auf die Sperre von %1 %2 ms gewartet").arg(path).arg(waited.elapsed()));
            return 0;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        if (waited.hasExpired(timeoutMs)) {
            if (holder)
                *holder = LockHolderText(fd);
            Diagnostics::note(QStringLiteral("die Sperre von %1 nach %2 ms nicht bekommen")
                                  .arg(path)
                                  .arg(waited.elapsed()));
            return EWOULDBLOCK;
        }
    }
}

bool DurableFile::isFileAt(int fd, const QString& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(encoded(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

DurableFile::ExclusiveLock::ExclusiveLock(const QString& lockPath, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_fd = openOrCreate(lockPath);
        if (m_fd < 0) {
            m_error = -m_fd;
            m_fd = -1;
            return;
        }
        // Its counter is written into it: a lock that is also another file
        // (a hard link to the log) or a stranger's is not used.
        m_error = checkShared(m_fd, lockPath);
        if (m_error)
            break;
        m_error = waitForLock(m_fd, LOCK_EX, int(qMax<qint64>(0, timeoutMs - waited.elapsed())), lockPath,
                              &m_holder);
        // A lock file that was removed (by another account, or a clean-up)
        // while we waited is no lock any more: the next writer makes a new
        // one at the name. Lock the file that is there now.
        if (m_error || isFileAt(m_fd, lockPath))
            break;
        ::close(m_fd);
        m_fd = -1;
        m_error = EWOULDBLOCK;
    }
    if (m_error && m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

DurableFile::ExclusiveLock::~ExclusiveLock() {
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}
