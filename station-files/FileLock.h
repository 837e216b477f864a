#pragma once

#include <QString>

// The advisory locks (flock) of the station's files: taken with a bounded
// wait, and where the wait runs out, with who held on (LockHolderText), so
// that a refusal names the holder's process, program and account.
namespace FileLock {

// Takes the flock (LOCK_EX or LOCK_SH) on the descriptor of the file at
// `path`, waiting at most timeoutMs for its holders (0: not at all); 0,
// EWOULDBLOCK when they held on longer, or the errno of the call. A wait
// goes to the diagnostic log. On EWOULDBLOCK, `holder` gets who held on
// (LockHolderText).
int waitForLock(int fd, int operation, int timeoutMs, const QString& path, QString* holder = nullptr);

// A reader's lock: shared, taken without waiting, since a read must never
// hold up the writer it waits for. The same answers as waitForLock().
int lockForReading(int fd, const QString& path, QString* holder = nullptr);

// Whether the descriptor's file is the one at the path now (not removed or
// replaced since it was opened).
bool isFileAt(int fd, const QString& path);

// An exclusive advisory lock (flock) on a lock file, held for its lifetime.
// A lock file removed or replaced while it was waited for is let go and the
// file at the name locked instead, so that two writers never hold two files.
// The lock file is checked as every shared file is (SharedFolder::checkShared):
// its bytes are written, so it must be nothing but the lock.
class ExclusiveLock {
public:
    // Waits at most timeoutMs for a holder to finish; error() tells the outcome.
    ExclusiveLock(const QString& lockPath, int timeoutMs);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

    int error() const { return m_error; }
    int fd() const { return m_fd; }
    // Who held on, where the wait ran out (EWOULDBLOCK).
    const QString& holder() const { return m_holder; }

private:
    int m_fd = -1;
    int m_error = 0;
    QString m_holder;
};

} // namespace FileLock
