#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Access to data.sys, the journal of issued tickets: one line
// "<log time stamp> <number>" CR LF per ticket.
//
// An append holds an exclusive advisory lock (flock) and a read a shared one,
// both taken without waiting: while Kalvo appends, Ostrim's read fails, and
// while Ostrim reads, Kalvo's append fails ("E/A-Fehler 32"), as the sharing
// modes of the original platform did. Failures raise StationError with the
// texts of FileErrorText().
class TIssueLog {
public:
    explicit TIssueLog(QString path);

    const QString& path() const { return m_path; }

    // Creates the file empty when it does not exist; an existing file is left alone.
    void EnsureExists() const;

    // Appends one line to the existing file and returns when it is on disk. A
    // missing file is not created. A failed write leaves the file as it was.
    void AppendIssue(const QDateTime& moment, qint32 number) const;

    // The whole text as lines; "Datei <path> kann nicht geöffnet werden" when
    // the file cannot be opened or is being written.
    QStringList ReadAll() const;
    // The same read, the text as the file holds it (8-bit, CR LF).
    QByteArray ReadText() const;

private:
    [[noreturn]] void fail(int error) const;
    // The text of the error, judged (file or folder missing) on the path that failed.
    [[noreturn]] void fail(int error, const QString& failedPath) const;

    QString m_path;
};
