#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

// POSIX file operations with the guarantees the shared files need: a
// replacement that a crash leaves whole or not at all, reads of regular
// files only, exclusive creation. Each returns 0 on success or the errno of
// the first failing call (or a refusal of SharedFolder).
//
// The station folder may be shared by several accounts, so nothing here opens,
// truncates or changes a file through a symbolic link at a name of its own
// (the temporary and lock files): such names are created exclusively or
// opened with O_NOFOLLOW. Only regular files are opened, and never in a way
// that waits: a FIFO, a device or a folder at a station file's name is
// refused with SharedFolder::NotRegularFile before anything is read or
// written. Which links are followed, and which files may be written in a
// shared folder, is SharedFolder's; the locks are FileLock's.
namespace DurableFile {

// Opens an existing regular file without following a link at the name and
// without waiting (O_NONBLOCK: a FIFO would wait for its other end); the
// descriptor, or -errno, -SharedFolder::NotRegularFile where something else lies there.
int openRegular(const QString& path, int accessFlags);

// Reads the whole regular file. ENOENT when it does not exist, SharedFolder::NotRegularFile
// where no regular file lies at the name.
int readAll(const QString& path, QByteArray& content);
// Reads from the descriptor to its end.
int readDescriptor(int fd, QByteArray& content);

// Replaces the file's content so that a crash at any instant leaves either the
// old or the new content: writes an unnamed temporary file in the same folder,
// flushes it, gives it a fresh name, renames it over the file and flushes the
// folder. Keeps the mode (read and write bits only), group and, for root, the
// owner of a file that this account or root made; a file that another account
// made, or a new file, gets the mode of NewFileMode(). On failure
// the file is as it was and no temporary file stays behind. `path` must be
// resolved (SharedFolder::resolveLinks): a link at it would be replaced by a file.
//
// `beforeRename` runs once the new content is on disk under its temporary
// name, when only the rename is left: what must be written before the file
// changes (the log line of a number) meets a full disk after the file's own
// space is taken. Where it throws, the temporary file is removed and the
// exception goes on to the caller.
int replace(const QString& path, const QByteArray& content, const std::function<void()>& beforeRename = {});

// Removes the temporary files that a writer killed between naming and
// renaming its replacement left beside `path`. Only for a caller that holds
// the file's write lock, so that no running write owns one of them.
void removeLeftovers(const QString& path);

// Fails with EACCES (or the open error) when an existing file may not be
// written; a missing file passes.
int checkWritable(const QString& path);

// Flushes the folder entry of a file to disk.
int syncFolderOf(const QString& path);

// The mode a new station file gets in the folder of `path`: in a folder whose
// group is shared (set-group-ID folder), 0660, so that every account of the
// station and nobody else reads and writes it; elsewhere 0666 less the umask.
mode_t NewFileMode(const QString& path);

// Creates a new file exclusively (never through a link) with NewFileMode();
// returns the open descriptor or -errno.
int createExclusive(const QString& path, int accessFlags);

// Opens an existing regular file, never through a link, or creates it as
// createExclusive() does; returns the descriptor or -errno (-SharedFolder::NotRegularFile
// where something else lies there). A file that exists but may not be
// written is opened read-only when `readOnlyFallback`.
int openOrCreate(const QString& path, bool readOnlyFallback = false);

} // namespace DurableFile
