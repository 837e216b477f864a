#include "StationLock.h"

#include "StationPaths.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

StationLock::StationLock(const QString& iniPath) {
    TStationPaths::EnsureDefaultFolder(iniPath);
    m_fd = ::open(QFile::encodeName(iniPath + QStringLiteral(".kalvo")).constData(),
                  O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        m_heldElsewhere = errno == EWOULDBLOCK;
        ::close(m_fd);
        m_fd = -1;
    }
}

StationLock::~StationLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}
