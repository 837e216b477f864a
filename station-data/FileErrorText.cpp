#include "FileErrorText.h"

#include "DurableFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

QString FileErrorText(int error, const QString& path) {
    switch (error) {
    case ENOENT:
        if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
            return QStringLiteral("Ungültiger Dateiname");
        return QStringLiteral("Datei nicht gefunden");
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return QStringLiteral("Ungültiger Dateiname");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("Zu viele geöffnete Dateien");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return QStringLiteral("Dateizugriff verweigert");
    case EWOULDBLOCK:
        return QStringLiteral("E/A-Fehler %1: %2")
            .arg(WinCode::SharingViolation)
            .arg(HeldByOtherProgramText(path));
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("E/A-Fehler %1").arg(WinCode::DiskFull);
    case DurableFile::NotRegularFile:
        return NotRegularFileText(path);
    case DurableFile::ForeignLink:
        return ForeignLinkText(path);
    default:
        return QStringLiteral("E/A-Fehler %1").arg(error);
    }
}

QString NotRegularFileText(const QString& path) {
    return QStringLiteral("%1 ist keine gewöhnliche Datei und wird nicht geöffnet").arg(path);
}

QString ForeignLinkText(const QString& link) {
    return QStringLiteral(
               "%1 ist ein Verweis, den ein anderes Benutzerkonto angelegt hat; er wird nicht verfolgt")
        .arg(link);
}

QString HeldByOtherProgramText(const QString& path) {
    return QStringLiteral("Die Datei %1 ist von einem anderen Programm gesperrt").arg(path);
}

QString SystemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}
