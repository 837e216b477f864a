#pragma once

#include <QByteArray>
#include <QString>

// POSIX file operations with the guarantees the shared files need. Each
// returns 0 on success or the errno of the first failing call.
namespace DurableFile {

// Reads the whole file. ENOENT when it does not exist.
int readAll(const QString& path, QByteArray& content);

// Replaces the file's content so that a crash at any instant leaves either the
// old or the new content: writes path + ".tmp", flushes it, renames it over
// the file and flushes the folder. Keeps the file's permission bits. On failure
// the file is as it was and the temporary file is removed. The caller holds
// the file's write lock, which makes the fixed temporary name safe.
int replace(const QString& path, const QByteArray& content);

// Fails with EACCES (or the open error) when an existing file may not be
// written; a missing file passes.
int checkWritable(const QString& path);

// Flushes the folder entry of a file to disk.
int syncFolderOf(const QString& path);

// An exclusive advisory lock (flock) on a lock file, held for its lifetime.
class ExclusiveLock {
public:
    // Waits at most timeoutMs for a holder to finish; error() tells the outcome.
    ExclusiveLock(const QString& lockPath, int timeoutMs);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

    int error() const { return m_error; }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    int m_error = 0;
};

} // namespace DurableFile
