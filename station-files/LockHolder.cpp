#include "LockHolder.h"

#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
QByteArray fileOfProcess(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString accountOf(qint64 pid) {
    for (const QByteArray& line : fileOfProcess(pid, "status").split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool ok = false;
        const uint uid = ids.value(0).toUInt(&ok);
        if (!ok)
            return {};
        const passwd* account = ::getpwuid(uid_t(uid));
        return account ? QString::fromLocal8Bit(account->pw_name) : QString::number(uid);
    }
    return {};
}
} // namespace

std::optional<LockHolder> FindLockHolder(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:5678 0 EOF"; waiting locks are marked "->".
    const QByteArray file = QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(quint64(info.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) == "->" || fields.at(1) != "FLOCK" || fields.at(5) != file)
            continue;
        bool ok = false;
        const qint64 pid = fields.at(4).toLongLong(&ok);
        if (!ok || pid <= 0)
            return std::nullopt;
        const QString program = QString::fromLocal8Bit(fileOfProcess(pid, "comm").trimmed());
        const QString account = accountOf(pid);
        if (program.isEmpty() || account.isEmpty())
            return std::nullopt;
        return LockHolder{pid, program, account};
    }
    return std::nullopt;
}

QString LockHolder::text() const {
    return QStringLiteral(" (Prozess %1 „%2“ des Kontos %3)").arg(pid).arg(program, account);
}

QString LockHolderText(int fd) {
    const std::optional<LockHolder> holder = FindLockHolder(fd);
    return holder ? holder->text() : QString();
}
