#include "FileErrorText.h"

#include <QFileInfo>

#include <cerrno>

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
        return QStringLiteral("E/A-Fehler %1").arg(WinCode::SharingViolation);
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("E/A-Fehler %1").arg(WinCode::DiskFull);
    default:
        return QStringLiteral("E/A-Fehler %1").arg(error);
    }
}
