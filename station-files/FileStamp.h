#pragma once

#include <QByteArray>

#include <ctime>
#include <sys/types.h>

struct stat;

// What tells whether a file is still the one read: which file it is (its
// device and inode) and its state (size, modification and change times). A
// file replaced by another, or changed in place, differs in one of them; a
// change within the resolution of its times may not (see newestNanoseconds).
struct FileStamp {
    bool exists = false; // no file: equal to another missing file only
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    timespec changed{};

    static FileStamp of(const struct stat& info);
    // The stamp of the open file; one that cannot be asked does not exist.
    static FileStamp ofDescriptor(int fd);
    // The stamp of the file at the path, a link at it followed; none where
    // nothing is there.
    static FileStamp ofPath(const QByteArray& encodedPath);
    // The stamp of what lies at the name itself: a link there is not followed.
    static FileStamp ofName(const QByteArray& encodedPath);

    // The same file, whatever happened to its content.
    bool isSameFile(const FileStamp& other) const {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
    // The later of its two times, in nanoseconds since the epoch.
    qint64 newestNanoseconds() const;
    // Whether its times come in whole seconds (sftp, FAT), so that a change
    // within the second of a look does not show in them.
    bool wholeSecondTimes() const { return modified.tv_nsec == 0 && changed.tv_nsec == 0; }

    bool operator==(const FileStamp& other) const;
};
