#pragma once

#include <QList>
#include <QString>

#include <sys/types.h>

// The trust rules of a station folder that several accounts share: which
// links are followed, and which files may be written there.
//
// Nothing of a station opens, truncates or changes a file through a link
// that another account planted, nor a file that another account could
// reach through a second name, nor a stranger's file. The refusals below
// are given where the system's errno values are, and FileErrorText() says
// them in German.
namespace SharedFolder {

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

} // namespace SharedFolder
