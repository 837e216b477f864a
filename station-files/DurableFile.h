#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

#include <sys/types.h>

// POSIX file operations with the guarantees the shared files need. Each
// returns 0 on success or the errno of the first failing call.
//
// The station folder may be shared by several accounts, so nothing here opens,
// truncates or changes a file through a symbolic link at a name of its own
// (the temporary and lock files): such names are created exclusively or
// opened with O_NOFOLLOW. Only regular files are opened, and never in a way
// that waits: a FIFO, a device or a folder at a station file's name is
// refused with NotRegularFile before anything is read or written.
namespace DurableFile {

// Refusals beyond the system's errno values.
constexpr int NotRegularFile = 4096; // a FIFO, device, socket or folder
constexpr int ForeignLink = 4097;    // a link another account planted
constexpr int SecondName = 4098;     // a file with more than one name (hard links)
constexpr int UntrustedOwner = 4099; // a file an account outside the station made

// The path a file really lies at: symbolic links at the path (and at the
// targets they name) are followed to their end, which may not exist yet.
// A path that is no link comes back as it is.
//
// A link that lies in a folder other accounts may write is followed only
// when root or this account owns it, the rule the kernel applies to links in
// sticky folders: otherwise another account could make this one write (or
// create) any file it may write. Such a link gives ForeignLink, with
// `target` naming the link.
int resolveLinks(const QString& path, QString& target);

// Whether another account than root and this one may change the folder's
// entries: it is writable for its group or for everyone, or it belongs to
// another account.
bool othersMayWrite(const QString& folder);

// Whether the open file may be written in its folder: where other accounts
// may change the folder's entries (othersMayWrite), a file with a second
// name (a hard link: another account could read or change it through that
// name, or have it be one of its own files) gives SecondName, and a file
// owned by neither this account, root nor a member of the folder's group
// gives UntrustedOwner. Anything but a regular file gives NotRegularFile.
// 0 where the file may be written.
int checkShared(int fd, const QString& path);
// The same for the file at a resolved path; a missing file passes.
int checkSharedPath(const QString& path);
// Whether the account is a member of the group (its own group or one it is
// listed in).
bool isMemberOf(uid_t account, gid_t group);
// Accounts that count as members of every group, for tests that run as
// accounts the system does not list.
void setStationMembersForTesting(const QList<uid_t>& accounts);

// Opens an existing regular file without following a link at the name and
// without waiting (O_NONBLOCK: a FIFO would wait for its other end); the
// descriptor, or -errno, -NotRegularFile where something else lies there.
int openRegular(const QString& path, int accessFlags);

// Reads the whole regular file. ENOENT when it does not exist, NotRegularFile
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
// resolved (resolveLinks): a link at it would be replaced by a file.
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
// createExclusive() does; returns the descriptor or -errno (-NotRegularFile
// where something else lies there). A file that exists but may not be
// written is opened read-only when `readOnlyFallback`.
int openOrCreate(const QString& path, bool readOnlyFallback = false);

// Takes the flock (LOCK_EX or LOCK_SH) on the descriptor of the file at
// `path`, waiting at most timeoutMs for its holders; 0, EWOULDBLOCK when they
// held on longer, or the errno of the call. A wait goes to the diagnostic log.
// On EWOULDBLOCK, `holder` gets who held on (LockHolderText).
int waitForLock(int fd, int operation, int timeoutMs, const QString& path, QString* holder = nullptr);

// Whether the descriptor's file is the one at the path now (not removed or
// replaced since it was opened).
bool isFileAt(int fd, const QString& path);

// An exclusive advisory lock (flock) on a lock file, held for its lifetime.
// A lock file removed or replaced while it was waited for is let go and the
// file at the name locked instead, so that two writers never hold two files.
// The lock file is checked as every shared file is (checkShared): its bytes
// are written, so it must be nothing but the lock.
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

} // namespace DurableFile
