#pragma once

#include "FileStamp.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

class StationCalendar;

// Access to data.sys, the journal of issued tickets: one line
// "<log time stamp> <number>" CR LF per ticket.
//
// An append holds an exclusive advisory lock (flock) and a read a shared one.
// A read takes its lock without waiting: while Kalvo appends, Ostrim's read
// fails. An append waits up to AppendWaitMs for the readers, since Ostrim's
// overview reads the whole log at every change of the period, and an issue
// must not lose its line to that; a reader that holds on longer fails the
// append ("E/A-Fehler 32: Die Datei … ist von einem anderen Programm
// gesperrt"), as the sharing modes of the original platform did. Failures
// raise StationError with the texts of FileErrorText().
class TIssueLog {
public:
    explicit TIssueLog(QString path);

    const QString& path() const { return m_path; }

    // Creates the file empty when it does not exist; an existing file is left alone.
    void EnsureExists() const;
    // A warning where accounts outside the station's group may change the
    // log (WritableByOthersText); empty where they may not.
    QString WritableByOthersWarning() const;

    // Appends one line to the existing file and returns when it is on disk. A
    // missing file is not created. A failed write leaves the file as it was.
    // The line's time stamp is written in the station's calendar; without
    // one, in the German format of a station without days.
    void AppendIssue(const StationCalendar& calendar, const QDateTime& moment, qint32 number) const;
    void AppendIssue(const QDateTime& moment, qint32 number) const;

    // The whole text as lines; "Datei <path> kann nicht geöffnet werden: "
    // and the cause (CannotOpenText) when the file cannot be opened or read,
    // or is being written.
    QStringList ReadAll() const;
    // The same read, the text as the file holds it (8-bit, CR LF).
    QByteArray ReadText() const;
    // "Datei <path> kann nicht geöffnet werden: " and why, in German: the
    // cause of `error` at the file the path leads to (FileCauseText), the
    // holder of its lock where another program is writing it.
    static QString CannotOpenText(const QString& path, int error, const QString& file,
                                  const QString& holder = QString());

    // Where a read of the log for a day ended, so that the next read of the
    // same file for that day takes only what was appended since.
    struct DayMark {
        QDate day;
        FileStamp file; // the log as the read found it: the same file goes on
        qint64 scannedTo = 0;
        qint32 highest = 0;
        qint32 highestOwn = 0;
        QList<QByteArray> keys; // the keys of the day the read looked for
    };

    // The highest number the log holds for the day, 0 for none: what Kalvo
    // must never issue again that day, whatever the counter store says. The
    // log is read from its end backwards over the day's lines and over those
    // of other days between them, which a clock moved to another day and back
    // leaves, until the lines of a month of other days have passed (the rule
    // is stated where it is applied); a log of many years costs about its
    // last month. With a mark of an earlier read of the same file, only what
    // was appended since is read, and the mark goes on. Lines that are no
    // "<log time stamp> <number>" are passed over. A missing log holds nothing.
    // With `otherDays`, the read is one from the end, and it also gives the
    // highest number of each other day whose lines it met.
    //
    // A line is the day's where its date key is one of the keys under which
    // the station's calendar may hold the day (StationCalendar::keysOf);
    // `highestOwn`, where given, gets the highest under the station's own
    // key alone. Without a calendar, the German format of a station without
    // days is read.
    qint32 HighestNumberOfDay(const StationCalendar& calendar, const QDate& day, DayMark* mark = nullptr,
                              QMap<QDate, qint32>* otherDays = nullptr, qint32* highestOwn = nullptr) const;
    qint32 HighestNumberOfDay(const QDate& day, DayMark* mark = nullptr,
                              QMap<QDate, qint32>* otherDays = nullptr) const;

    // How long an append waits for readers (5 s): a read of a log of
    // millions of lines takes under a second. A test that waits it out sets
    // a shorter one.
    static int AppendWaitMs();
    static void setAppendWaitForTesting(int milliseconds);

private:
    // The file the log lies in, its links followed; raises the refusal of a
    // link another account planted.
    QString target() const;
    // The text of the error, judged (file or folder missing) on the path that failed.
    [[noreturn]] void fail(int error, const QString& failedPath) const;

    QString m_path;
};
