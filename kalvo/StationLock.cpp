#include "StationLock.h"

#include "FileErrorText.h"
#include "LockHolder.h"
#include "SharedFolder.h"
#include "StationError.h"
#include "StationPaths.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
bool onAnotherComputer = false;
} // namespace

void StationLock::setOnAnotherComputerForTesting(bool another) {
    onAnotherComputer = another;
}

StationLock::StationLock(const QString& iniPath)
    : m_iniPath(iniPath) {
    TStationPaths::EnsureDefaultFolder(iniPath);
    tryTake();
}

StationLock::~StationLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QString StationLock::busyText() const {
    if (m_holder && m_holder->program == QLatin1String("kalvo"))
        return QStringLiteral("Kalvo ist an dieser Garderobe bereits geöffnet: Der Ordner %1 ist von einem "
                              "anderen Programm belegt%2")
            .arg(m_lockPath, m_holder->text());
    // Any program of any account may hold the folder; one that cannot be
    // seen runs in another session or on another computer.
    return QStringLiteral(
               "Der Ordner %1 der Garderobe ist von einem anderen Programm belegt%2; Kalvo gibt erst "
               "Nummern aus, wenn es ihn freigibt")
        .arg(m_lockPath, m_holder
                             ? m_holder->text()
                             : QStringLiteral(" (nicht zu sehen, welchem: vielleicht Kalvo in einer anderen "
                                              "Sitzung oder auf einem anderen Rechner)"));
}

bool StationLock::tryTake() {
    m_heldElsewhere = false;
    m_openError = 0;
    m_holder.reset();
    // The folder of the store's target, looked up at every try: the link may
    // have been mended since.
    QString store;
    m_refusal = SharedFolder::resolveLinks(m_iniPath, store);
    if (m_refusal) {
        m_lockPath = store; // the refused link, for the message
        return false;
    }
    m_lockPath = QFileInfo(store).absolutePath();
    // Opening a folder to read it needs no write right in it.
    const int fd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_openError = errno;
        return false;
    }
    if (!onAnotherComputer && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_heldElsewhere = errno == EWOULDBLOCK;
        if (m_heldElsewhere)
            m_holder = FindLockHolder(fd);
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
    if (m_refusal == SharedFolder::ForeignLink)
        throw StationError(ForeignLinkText(m_lockPath));
    if (m_heldElsewhere)
        throw StationError(busyText());
    throw StationError(QStringLiteral("In %1 kann nicht geschrieben werden").arg(m_iniPath));
}
