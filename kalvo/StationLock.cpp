#include "StationLock.h"

#include "DurableFile.h"
#include "StationError.h"
#include "StationPaths.h"

#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

StationLock::StationLock(const QString& iniPath)
    : m_iniPath(iniPath) {
    TStationPaths::EnsureDefaultFolder(iniPath);
    m_lockPath = DurableFile::resolveLinks(iniPath) + QStringLiteral(".kalvo");
    tryTake();
}

StationLock::~StationLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QString StationLock::busyText() {
    return QStringLiteral("Kalvo ist an dieser Garderobe bereits geöffnet");
}

bool StationLock::tryTake() {
    m_heldElsewhere = false;
    // Another account's lock file may be read-only for us: flock needs no write right.
    const int fd = DurableFile::openOrCreate(m_lockPath, true);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool StationLock::ensureHeld() {
    if (held())
        return false;
    TStationPaths::EnsureDefaultFolder(m_iniPath);
    if (tryTake())
        return true;
    if (m_heldElsewhere)
        throw StationError(busyText());
    throw StationError(QStringLiteral("In %1 kann nicht geschrieben werden").arg(m_iniPath));
}
