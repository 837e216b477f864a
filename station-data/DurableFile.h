#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// POSIX file operations with the guarantees the shared files need. Each
// returns 0 on success or the errno of the first failing call.
//
// The station folder may be shared by several accounts, so nothing here opens,
// truncates or changes a file through a symbolic link at a name of its own
// (the temporary and lock files): such names are created exclusively or
// opened with O_NOFOLLOW.
namespace DurableFile {

// The path a file really lies at: symbolic links at the path (and at the
// targets they name) are followed to their end, which may not exist yet.
// A path that is no link comes back as it is.
QString resolveLinks(const QString& path);

// Reads the whole file. ENOENT when it does not exist.
int readAll(const QString& path, QByteArray& content);

// Replaces the file's content so that a crash at any instant leaves either the
// old or the new content: writes an unnamed temporary file in the same folder,
// flushes it, gives it a fresh name, renames it over the file and flushes the
// folder. Keeps the mode, group and (where the writer may set it) the owner of
// the file it replaces; a new file gets the mode of NewFileMode(). On failure
// the file is as it was and no temporary file stays behind. `path` must be
// resolved (resolveLinks): a link at it would be replaced by a file.
int replace(const QString& path, const QByteArray& content);

// Removes the temporary files that a writer killed between naming and
// renaming its replacement left beside `path`. Only for a caller that holds
// the file's write lock, so that no running write owns one of them.
void removeLeftovers(const QString& path);

// Fails with EACCES (or the open error) when an existing file may not be
// written; a missing file passes.
int checkWritable(const QString& path);

// Flushes the folder entry of a file to disk.
int syncFolderOf(const QString& path);

// The mode a new station file gets in the folder of `path`: 0666 less the
// umask, and writable for the group in a folder whose group is shared
// (set-group-ID folder), so that every account of the station can write it.
mode_t NewFileMode(const QString& path);

// Creates a new file exclusively (never through a link) with NewFileMode();
// returns the open descriptor or -errno.
int createExclusive(const QString& path, int accessFlags);

// Opens an existing file, never through a link, or creates it as
// createExclusive() does; returns the descriptor or -errno. A file that
// exists but may not be written is opened read-only when `readOnlyFallback`.
int openOrCreate(const QString& path, bool readOnlyFallback = false);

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
