#include "FileErrorText.h"

#include "SharedFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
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

QString modeText(mode_t mode) {
    const char* letters = "rwxrwxrwx";
    QString text;
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400 >> bit)) ? QLatin1Char(letters[bit]) : QLatin1Char('-');
    return QStringLiteral("%1 (%2)").arg(
        text, QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0')));
}
} // namespace

namespace {
QString parentFolderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

bool folderMissing(const QString& path) {
    return !QFileInfo(parentFolderOf(path)).isDir();
}
} // namespace

QString FileErrorText(int error, const QString& path, const QString& holder) {
    switch (error) {
    case SharedFolder::NotRegularFile:
    case SharedFolder::ForeignLink:
    case SharedFolder::SecondName:
    case SharedFolder::UntrustedOwner:
        return FileCauseText(error, path);
    default:
        break;
    }
    QString start;
    switch (error) {
    case ENOENT:
        start = folderMissing(path) ? QStringLiteral("Ungültiger Dateiname")
                                    : QStringLiteral("Datei nicht gefunden");
        break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        start = QStringLiteral("Ungültiger Dateiname");
        break;
    case EMFILE:
    case ENFILE:
        start = QStringLiteral("Zu viele geöffnete Dateien");
        break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        start = QStringLiteral("Dateizugriff verweigert");
        break;
    case EWOULDBLOCK:
        start = QStringLiteral("E/A-Fehler %1").arg(WinCode::SharingViolation);
        break;
    case ENOSPC:
    case EDQUOT:
        start = QStringLiteral("E/A-Fehler %1").arg(WinCode::DiskFull);
        break;
    default:
        start = QStringLiteral("E/A-Fehler %1").arg(error);
        break;
    }
    return start + QStringLiteral(": ") + FileCauseText(error, path, holder);
}

QString FileCauseText(int error, const QString& path, const QString& holder, FileUse use) {
    switch (error) {
    case ENOENT:
        if (folderMissing(path))
            return QStringLiteral("Den Ordner %1 gibt es nicht").arg(parentFolderOf(path));
        return QStringLiteral("Die Datei %1 gibt es nicht").arg(path);
    case EACCES:
    case EPERM:
        return AccessDeniedText(path, use);
    case EROFS:
        return QStringLiteral("%1 liegt auf einem schreibgeschützten Datenträger").arg(path);
    case ELOOP:
        // Files of their own are opened without following a link at the name.
        return QStringLiteral("%1 ist ein Verweis auf eine andere Datei; er wird nicht verfolgt").arg(path);
    case EISDIR:
    case SharedFolder::NotRegularFile:
        return NotRegularFileText(path);
    case SharedFolder::ForeignLink:
        return ForeignLinkText(path);
    case SharedFolder::SecondName:
        return SecondNameText(path);
    case SharedFolder::UntrustedOwner:
        return UntrustedOwnerText(path);
    case EWOULDBLOCK:
        return HeldByOtherProgramText(path, holder);
    case ENOSPC:
        return QStringLiteral("Auf dem Datenträger von %1 ist kein Speicherplatz mehr frei").arg(path);
    case EDQUOT:
        return QStringLiteral("Der Speicherplatz, der dem Konto auf dem Datenträger von %1 zusteht, ist "
                              "aufgebraucht")
            .arg(path);
    default:
        return QStringLiteral("%1: %2").arg(path, SystemErrorText(error));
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

QString SecondNameText(const QString& path) {
    struct stat info {};
    const nlink_t links = ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_nlink : 2;
    return QStringLiteral("Die Datei %1 hat mehrere Namen (%2 harte Verweise auf dieselbe Datei); über einen "
                          "anderen Namen könnte ein anderes Konto sie ändern, daher wird sie nicht verwendet")
        .arg(path)
        .arg(qulonglong(links));
}

QString UntrustedOwnerText(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    struct stat folder {};
    ::stat(QFile::encodeName(parentFolderOf(path)).constData(), &folder);
    return QStringLiteral("Die Datei %1 gehört dem Konto %2, das nicht zur Gruppe %3 der Garderobe gehört; "
                          "sie wird nicht verwendet")
        .arg(path, accountName(info.st_uid), groupName(folder.st_gid));
}

QString WritableByOthersText(const QString& path) {
    struct stat info {};
    struct stat folder {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::stat(QFile::encodeName(parentFolderOf(path)).constData(), &folder) != 0)
        return {};
    const bool everyone = (info.st_mode & S_IWOTH) != 0;
    const bool otherGroup = (info.st_mode & S_IWGRP) != 0 && info.st_gid != folder.st_gid;
    if (!everyone && !otherGroup)
        return {};
    return QStringLiteral(
               "Die Datei %1 gehört dem Konto %2 und der Gruppe %3 und hat die Rechte %4: auch Konten "
               "außerhalb der Gruppe %5 können sie ändern und Nummern eintragen, die nie ausgegeben "
               "wurden. Bitte die Rechte auf rw-rw---- (0660) und die Gruppe %5 setzen lassen.")
        .arg(path, accountName(info.st_uid), groupName(info.st_gid), modeText(info.st_mode),
             groupName(folder.st_gid));
}

QString HeldByOtherProgramText(const QString& path, const QString& holder) {
    return QStringLiteral("Die Datei %1 ist von einem anderen Programm gesperrt%2").arg(path, holder);
}

QString SystemErrorText(int error) {
    // The causes a station's files meet, in the station's language; the C
    // library's own texts follow the regional settings (English under C).
    switch (error) {
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler des Datenträgers");
    case ENOSPC:
        return QStringLiteral("kein Speicherplatz mehr frei");
    case EDQUOT:
        return QStringLiteral("der zustehende Speicherplatz ist aufgebraucht");
    case EROFS:
        return QStringLiteral("der Datenträger ist schreibgeschützt");
    case EACCES:
        return QStringLiteral("Zugriff verweigert");
    case EPERM:
        return QStringLiteral("Vorgang nicht erlaubt");
    case ENOENT:
        return QStringLiteral("Datei oder Ordner nicht vorhanden");
    case ENOTDIR:
        return QStringLiteral("ein Teil des Pfades ist kein Ordner");
    case EISDIR:
        return QStringLiteral("ist ein Ordner");
    case ELOOP:
        return QStringLiteral("zu viele Verweise hintereinander");
    case ENAMETOOLONG:
        return QStringLiteral("der Name ist zu lang");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("zu viele geöffnete Dateien");
    case EFBIG:
        return QStringLiteral("die Datei ist zu groß");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Gerät oder Datei belegt");
    case EAGAIN:
        return QStringLiteral("vorübergehend nicht verfügbar");
    case EINTR:
        return QStringLiteral("unterbrochen");
    case ESTALE:
        return QStringLiteral("die Datei auf dem Netzwerkordner gilt nicht mehr (veralteter Verweis)");
    case ENOTCONN:
    case ECONNABORTED:
    case ECONNRESET:
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
        return QStringLiteral("keine Verbindung zum Netzwerkordner");
    case ETIMEDOUT:
        return QStringLiteral("Zeitüberschreitung");
    case ENOMEM:
        return QStringLiteral("nicht genug Arbeitsspeicher");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("kein solches Gerät");
    case EBADF:
        return QStringLiteral("ungültiger Dateizugriff");
    case EINVAL:
        return QStringLiteral("ungültiger Aufruf");
    case EEXIST:
        return QStringLiteral("die Datei gibt es schon");
    case EMLINK:
        return QStringLiteral("zu viele Verweise auf die Datei");
    case EXDEV:
        return QStringLiteral("liegt auf einem anderen Datenträger");
    default:
        return QStringLiteral("Systemfehler %1").arg(error);
    }
}

QString AccessDeniedText(const QString& path, FileUse use) {
    struct stat info {};
    QString named = path;
    // A file that could not be made: its folder is what refused.
    if (::lstat(QFile::encodeName(named).constData(), &info) != 0) {
        named = QFileInfo(path).absolutePath();
        if (::lstat(QFile::encodeName(named).constData(), &info) != 0)
            return QStringLiteral("Zugriff verweigert");
    }
    const bool folder = S_ISDIR(info.st_mode);
    return QStringLiteral(
               "%1 %2 gehört dem Konto %3 und der Gruppe %4 und hat die Rechte %5; das Konto %6 darf %7 "
               "nicht %8")
        .arg(folder ? QStringLiteral("Der Ordner") : QStringLiteral("Die Datei"), named,
             accountName(info.st_uid), groupName(info.st_gid), modeText(info.st_mode),
             accountName(::geteuid()), folder ? QStringLiteral("ihn") : QStringLiteral("sie"),
             use == FileUse::Read ? QStringLiteral("lesen") : QStringLiteral("ändern"));
}
