#pragma once

#include <QString>

// Windows error codes that the texts of the issue log refer to.
namespace WinCode {
constexpr int SharingViolation = 32;
constexpr int DiskFull = 112;
} // namespace WinCode

// The German text of a file error of the issue log, from the system's errno:
// the established short text first, then the file and the cause in words,
// whatever the regional settings say.
//   ENOENT                           "Datei nicht gefunden: …" (folder there)
//   ENOENT (no folder), ENOTDIR,
//   ENAMETOOLONG, ELOOP, EINVAL      "Ungültiger Dateiname: …"
//   EMFILE, ENFILE                   "Zu viele geöffnete Dateien: …"
//   EACCES, EPERM, EROFS, EISDIR     "Dateizugriff verweigert: …"
//   EWOULDBLOCK (lock held)          "E/A-Fehler 32: …", the sharing violation:
//                                    which file, and who holds it where known
//   ENOSPC, EDQUOT                   "E/A-Fehler 112: …", disk full
//   any other                        "E/A-Fehler <errno>: …"
// The program's own refusals (not a regular file, a planted link, a second
// name, a stranger's file) are their own text.
QString FileErrorText(int error, const QString& path, const QString& holder = QString());

// What the failed call wanted of the file: a right that is missing is
// the right to change it, or to read it.
enum class FileUse { Change, Read };

// The cause of a file error in words, naming the file: the part after the
// short text above, the reason of a store that cannot be written and of a
// log that cannot be read. `holder` (LockHolderText) goes with EWOULDBLOCK.
QString FileCauseText(int error, const QString& path, const QString& holder = QString(),
                      FileUse use = FileUse::Change);

// A FIFO, device or folder at the name of a station file.
QString NotRegularFileText(const QString& path);
// A link that another account planted in a shared folder.
QString ForeignLinkText(const QString& link);
// A file of a shared folder that has another name besides this one.
QString SecondNameText(const QString& path);
// A file of a shared folder that an account outside the station made.
QString UntrustedOwnerText(const QString& path);
// Where accounts outside the station may change the file (writable for
// everyone, or for a group other than its folder's): a warning naming it,
// its owner, group and mode; otherwise empty.
QString WritableByOthersText(const QString& path);
// Another program (another account's, perhaps) holds the file's lock; the
// holder as LockHolderText gives it.
QString HeldByOtherProgramText(const QString& path, const QString& holder = QString());

// What the system's error number means, in German under any regional
// setting ("kein Speicherplatz mehr frei", "Ein-/Ausgabefehler").
QString SystemErrorText(int error);

// Why this account may not change (or read) the file or folder: its owner,
// group and mode, and the account that asked ("Die Datei … gehört dem Konto
// manager und der Gruppe garderobe und hat die Rechte rw-r--r-- (0644); das
// Konto operator darf sie nicht ändern").
QString AccessDeniedText(const QString& path, FileUse use = FileUse::Change);
