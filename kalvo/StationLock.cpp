#include "StationLock.h"

#include "DurableFile.h"
#include "FileErrorText.h"
#include "StationError.h"
#include "StationPaths.h"

#include <cerrno>
#include <sys/file.h>
#include <unistd.h>

StationLock::StationLock(const QString& iniPath)
    : m_iniPath(iniPath) {
    TStationPaths::EnsureDefaultFolder(iniPath);
    tryTake();
}

StationLock::~StationLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QString StationLock::busyText(const QString& lockPath) {
    // Most often a second Kalvo; any program of any account may hold the file.
    return QStringLiteral("Kalvo ist an dieser Garderobe bereits geöffnet: %1")
        .arg(HeldByOtherProgramText(lockPath));
}

bool StationLock::tryTake() {
    m_heldElsewhere = false;
    m_openError = 0;
    // Beside the store's target, looked up at every try: the link may have
    // been mended since.
    QString store;
    m_refusal = DurableFile::resolveLinks(m_iniPath, store);
    if (m_refusal) {
        m_lockPath = store; // the refused link, for the message
        return false;
    }
    m_lockPath = store + QStringLiteral(".kalvo");
    // Another account's lock file may be read-only for us: flock needs no write right.
    const int fd = DurableFile::openOrCreate(m_lockPath, true);
    if (fd < 0) {
        m_openError = -fd;
        return false;
    }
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
    if (m_refusal == DurableFile::ForeignLink)
        throw StationError(ForeignLinkText(m_lockPath));
    if (m_heldElsewhere)
        throw StationError(busyText(m_lockPath));
    if (m_openError == DurableFile::NotRegularFile)
        throw StationError(NotRegularFileText(m_lockPath));
    throw StationError(QStringLiteral("In %1 kann nicht geschrieben werden").arg(m_iniPath));
}
