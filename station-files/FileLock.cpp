#include "FileLock.h"

#include "Diagnostics.h"
#include "DurableFile.h"
#include "FileStamp.h"
#include "LockHolder.h"
#include "SharedFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

int FileLock::waitForLock(int fd, int operation, int timeoutMs, const QString& path, QString* holder) {
    if (::flock(fd, operation | LOCK_NB) == 0)
        return 0;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return errno;
    const auto heldOn = [&](qint64 waitedMs) {
        if (holder)
            *holder = LockHolderText(fd);
        Diagnostics::note(
            QStringLiteral("die Sperre von %1 nach %2 ms nicht bekommen").arg(path).arg(waitedMs));
        return EWOULDBLOCK;
    };
    if (timeoutMs <= 0)
        return heldOn(0);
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
        if (waited.hasExpired(timeoutMs))
            return heldOn(waited.elapsed());
    }
}

int FileLock::lockForReading(int fd, const QString& path, QString* holder) {
    return waitForLock(fd, LOCK_SH, 0, path, holder);
}

bool FileLock::isFileAt(int fd, const QString& path) {
    const FileStamp opened = FileStamp::ofDescriptor(fd);
    const FileStamp named = FileStamp::ofName(QFile::encodeName(path));
    return opened.exists && named.exists && opened.isSameFile(named);
}

FileLock::ExclusiveLock::ExclusiveLock(const QString& lockPath, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_fd = DurableFile::openOrCreate(lockPath);
        if (m_fd < 0) {
            m_error = -m_fd;
            m_fd = -1;
            return;
        }
        // Its counter is written into it: a lock that is also another file
        // (a hard link to the log) or a stranger's is not used.
        m_error = SharedFolder::checkShared(m_fd, lockPath);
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

FileLock::ExclusiveLock::~ExclusiveLock() {
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}
