#pragma once

#include <QString>

// Windows error codes that the texts of the issue log refer to.
namespace WinCode {
constexpr int SharingViolation = 32;
constexpr int DiskFull = 112;
} // namespace WinCode

// The German text of a file error of the issue log, from the system's errno.
// The path tells a missing folder ("Ungültiger Dateiname") from a missing file.
//   ENOENT                           "Datei nicht gefunden" (folder there)
//   ENOENT (no folder), ENOTDIR,
//   ENAMETOOLONG, ELOOP, EINVAL      "Ungültiger Dateiname"
//   EMFILE, ENFILE                   "Zu viele geöffnete Dateien"
//   EACCES, EPERM, EROFS, EISDIR     "Dateizugriff verweigert"
//   EWOULDBLOCK (lock held)          "E/A-Fehler 32", the sharing violation,
//                                    and which file another program holds
//   ENOSPC, EDQUOT                   "E/A-Fehler 112", disk full
//   DurableFile::NotRegularFile      NotRegularFileText(path)
//   DurableFile::ForeignLink         ForeignLinkText(path)
//   any other                        "E/A-Fehler <errno>"
QString FileErrorText(int error, const QString& path);

// A FIFO, device or folder at the name of a station file.
QString NotRegularFileText(const QString& path);
// A link that another account planted in a shared folder.
QString ForeignLinkText(const QString& link);
// Another program (another account's, perhaps) holds the file's lock.
QString HeldByOtherProgramText(const QString& path);

// The system's own text for an errno, in the language of the regional
// settings (LC_MESSAGES), as the C library gives it.
QString SystemErrorText(int error);

// Why this account may not change the file or folder: its owner, group and
// mode, and the account that asked ("Die Datei … gehört dem Konto manager
// und der Gruppe garderobe und hat die Rechte rw-r--r-- (0644); das Konto
// operator darf sie nicht ändern").
QString AccessDeniedText(const QString& path);
