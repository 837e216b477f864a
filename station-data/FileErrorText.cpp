#include "FileErrorText.h"

#include "DurableFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {
// An id without an entry in the account database, such as one from a network folder, comes out as
// its number. The record belongs to the C library and a later lookup may overwrite it, so the name
// is copied into the QString at once.
QString accountName(uid_t uid) {
    if (const passwd* account = ::getpwuid(uid))
        return QString::fromLocal8Bit(account->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid) {
    if (const group* entry = ::getgrgid(gid))
        return QString::fromLocal8Bit(entry->gr_name);
    return QString::number(gid);
}

// Nine letters for owner, group and others, then the octal number: 0100640 gives "rw-r-----
// (0640)". The file type bits are masked off; setuid, setgid and sticky show only in the number,
// so 04755 gives "rwxr-xr-x (4755)".
QString modeText(mode_t mode) {
    const char* letters = "rwxrwxrwx";
    QString text;
    // 0400 is the owner's read bit; each shift to the right moves to the next lower permission, in
    // the order of the letters.
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400 >> bit)) ? QLatin1Char(letters[bit]) : QLatin1Char('-');
    return QStringLiteral("%1 (%2)").arg(
        text, QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0')));
}
} // namespace

// Describes the file if it can be examined, otherwise its folder, and falls back to a bare
// "Zugriff verweigert" if neither can. The owner, group and mode are those found now, not those at
// the time of the failure.
QString AccessDeniedText(const QString& path) {
    struct stat info {};
    QString named = path;
    // A file that could not be made: its folder is what refused.
    if (::lstat(QFile::encodeName(named).constData(), &info) != 0) {
        // From here on the name and the details in info must belong to the same object, so both
        // are replaced together.
        named = QFileInfo(path).absolutePath();
        if (::lstat(QFile::encodeName(named).constData(), &info) != 0)
            return QStringLiteral("Zugriff verweigert");
    }
    // The path itself may also be a folder, so the wording follows the type found and not the
    // branch taken above. It selects both the noun and the matching pronoun, "ihn" or "sie".
    const bool folder = S_ISDIR(info.st_mode);
    return QStringLiteral(
               "%1 %2 gehört dem Konto %3 und der Gruppe %4 und hat die Rechte %5; das Konto %6 darf %7 "
               "nicht ändern")
        .arg(folder ? QStringLiteral("Der Ordner") : QStringLiteral("Die Datei"), named,
             accountName(info.st_uid), groupName(info.st_gid), modeText(info.st_mode),
             accountName(::geteuid()), folder ? QStringLiteral("ihn") : QStringLiteral("sie"));
}
