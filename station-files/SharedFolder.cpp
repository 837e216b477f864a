#include "SharedFolder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
std::mutex testMembersMutex;
QList<uid_t> testMembers;

int checkSharedStat(const struct stat& info, const QString& path) {
    if (!S_ISREG(info.st_mode))
        return SharedFolder::NotRegularFile;
    const QString folder = QFileInfo(path).absolutePath();
    if (!SharedFolder::othersMayWrite(folder))
        return 0; // nobody else can have put it there, nor a second name for it
    if (info.st_nlink != 1)
        return SharedFolder::SecondName;
    const uid_t self = ::geteuid();
    if (info.st_uid == self || info.st_uid == 0)
        return 0;
    struct stat folderInfo {};
    if (::stat(QFile::encodeName(folder).constData(), &folderInfo) != 0)
        return errno;
    return SharedFolder::isMemberOf(info.st_uid, folderInfo.st_gid) ? 0 : SharedFolder::UntrustedOwner;
}
} // namespace

void SharedFolder::setStationMembersForTesting(const QList<uid_t>& accounts) {
    const std::lock_guard guard(testMembersMutex);
    testMembers = accounts;
}

bool SharedFolder::isMemberOf(uid_t account, gid_t group) {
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

int SharedFolder::checkShared(int fd, const QString& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    return checkSharedStat(info, path);
}

int SharedFolder::checkSharedPath(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? 0 : errno;
    return checkSharedStat(info, path);
}

bool SharedFolder::othersMayWrite(const QString& folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return true; // not known: the careful answer
    const uid_t self = ::geteuid();
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (info.st_uid != 0 && info.st_uid != self);
}

int SharedFolder::resolveLinks(const QString& path, QString& target) {
    QByteArray current = QFile::encodeName(path);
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
