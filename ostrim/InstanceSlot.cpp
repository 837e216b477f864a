#include "InstanceSlot.h"

#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr int Slots = 16;
} // namespace

int InstanceSlot(const QString& program) {
    static int taken = -1;
    if (taken >= 0)
        return taken;
    taken = 0;
    // Qt makes the folder the account's alone (0700) or gives none.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return taken;
    for (int slot = 0; slot < Slots; ++slot) {
        const QByteArray path =
            QFile::encodeName(QStringLiteral("%1/%2-fenster-%3.lock").arg(folder, program).arg(slot));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            taken = slot; // held, with the descriptor, until the process ends
            return taken;
        }
        ::close(fd);
    }
    return taken;
}

QPoint SlotOffset(int slot) {
    // A title bar's height down and as much to the right: the first window's
    // title stays in sight above the next.
    return QPoint(28, 28) * (slot % 8);
}
