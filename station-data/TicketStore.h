#pragma once

#include "IniDocument.h"
#include "StationDays.h"

#include <QString>

#include <QStringView>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

class WriteGeneration;

// Typed access to ticket.ini for the length of one action.
//
// Every read sees the file as the programs last wrote it. Reads never create
// or lock anything: writes replace the file whole by an atomic rename, so a
// reader always finds either the old or the new file. A parsed copy is kept
// only while the write counter in the lock file (WriteGeneration) is unchanged,
// which a write of either program bumps before it returns; so a listing of
// many days costs one parse and a memory read per day. Without that counter
// (a file no write of ours has touched yet) the copy is checked against the
// file's identity (inode, size, change and modification times) at every read.
// A change made by hand in a text editor is seen from the next store on.
//
// Each write takes the exclusive lock file path + ".lock" for its
// read-change-write, so that Kalvo and Ostrim writing at one moment lose
// neither write, and returns only when the new content is on disk. The keys of
// one write (the three of an issue) land in one replacement of the file: a
// reader or a crash sees all of them or none. A failed write raises
// StationError("In <path> kann nicht geschrieben werden") and leaves the file
// as it was.
//
// A path that is a symbolic link is read and written at the link's target,
// with the temporary and lock files beside the target, so that every path to
// the store keeps seeing one file. A link that another account planted in a
// shared folder is not followed (SharedFolder::resolveLinks): the store then
// reads as a file that cannot be read, and is not written.
// Anything but a regular file at the name (a FIFO, a folder) reads the same
// way and is never written; no read or write waits on it.
class TTicketStore {
public:
    explicit TTicketStore(QString path);
    ~TTicketStore();

    const QString& path() const { return m_path; }

    QString ReadTag() const;
    qint32 ReadCounter() const;
    qint32 ReadPrinterIndex() const;
    void WriteIssue(const QString& dateKey, qint32 number);
    // What the log holds of the day, read under the store's lock: its
    // highest number, and the highest under the station's own key.
    struct Logged {
        qint32 highest = 0;
        qint32 highestOwn = 0;
    };
    // Issues the day's next number and returns it. Under the store's write
    // lock it reads the store as it is now and asks `logged` what the log
    // holds for the day (read under the lock too, with the station's
    // calendar as the store now gives it), and writes one more than the
    // highest of [Ticket] Nr where [Ticket] Tag names the day, of the counts
    // of every section that names the day in any format the station's files
    // use, and of the log's: the issue's day, and the day whose numbering it
    // continues (`continued`, the day a station loaded on before midnight
    // passed; invalid for none). The number goes under the station's key for
    // the day (StationCalendar); where it passes over higher numbers that
    // another format's section of the day holds, the section notes how many
    // (`Ausgelassen`, see StationDays). It calls `witness` with the number
    // and the calendar under the lock, before the store is written: the
    // log's line, so that no other station reads the files in between, and
    // so that the store never claims a number the log lacks. Where `witness`
    // throws (a full disk, a log that cannot be written), the store stays as
    // it was and the number is not used up. Raises
    // StationError(LargestNumberText()) where the day has reached the largest
    // number, and writes nothing then.
    qint32 WriteNextIssue(const QDate& day, const QDate& continued,
                          const std::function<Logged(const StationCalendar&, const QDate&)>& logged,
                          const std::function<void(qint32, const StationCalendar&)>& witness);
    static QString LargestNumberText(const QString& dateKey);
    // Raises each day's count to the number given where no section of the
    // day holds as much (the log witnesses that more was handed out, after
    // the store was put back from an older copy, say); no count is lowered.
    // The count goes under the station's key for the day. Returns the days
    // it raised.
    QList<QDate> RaiseDayCounts(const QList<std::pair<QDate, qint32>>& counts);

    // The station's days: each day's tickets over all its sections, and the
    // calendar the store gives (StationDays).
    const StationDays& ReadDays() const;
    // The station's calendar as the store gives it (cheaper than ReadDays()).
    StationCalendar ReadCalendar() const;
    // The day's tickets over all the sections that name it.
    qint64 ReadDayCount(const QDate& day) const;
    // The highest number the store holds for the day: of [Ticket] Nr where
    // [Ticket] Tag names it, and of each section that may name it.
    qint64 ReadHighestOfDay(const QDate& day) const;
    // The count of the section named exactly so.
    qint32 ReadDayCount(const QString& dateKey) const;
    QString ReadPinValue() const;
    // The keys of a section with their values, in the order of the file.
    QList<std::pair<QByteArray, QByteArray>> ReadEntries(QByteArrayView section) const;
    // The keys that stand in the section again after their first line.
    QList<QByteArray> ReadRepeatedKeys(QByteArrayView section) const;
    // The section's lines that are no entry (IniDocument::otherLines).
    QList<QByteArray> ReadOtherLines(QByteArrayView section) const;
    void WritePinValue(const QString& value);

    // Raises StationError, naming the file, where the store is a link another
    // account planted, no regular file, a second name of another file or a
    // stranger's file (SharedFolder::checkShared): what Kalvo's load reports
    // before it relies on what the store reads as.
    void CheckUsable() const;

    // Whether a tag read from the store names the day of the date key: both
    // compared as a value is read back, without the blanks around it.
    static bool SameTag(QStringView tag, QStringView dateKey);

    // How long a write waits for another program's write to finish (5 s);
    // a test that waits it out sets a shorter one.
    static int LockTimeoutMs();
    static void setLockTimeoutForTesting(int milliseconds);

private:
    struct Snapshot;
    QString lockPath() const;

    const IniDocument& current() const;
    const IniDocument& reread() const;
    QByteArray readContent() const;
    // The highest numbers the store holds for the day: under `ownKey` (the
    // station's key of the day), and under every other key that may name it
    // ([Ticket] Nr where [Ticket] Tag names the day counts under the tag).
    struct DayHighest {
        qint64 own = 0;
        qint64 other = 0;
        qint64 highest() const { return qMax(own, other); }
    };
    static DayHighest HighestOfDay(const IniDocument& document, const StationCalendar& calendar,
                                   const QDate& day, QByteArrayView ownKey = {});
    QString readString(QByteArrayView section, QByteArrayView key, const QString& fallback) const;
    qint32 readInteger(QByteArrayView section, QByteArrayView key, qint32 fallback) const;
    void write(std::initializer_list<IniDocument::Assignment> entries);
    // The read-change-write under the write lock: `change` gets the file as
    // it is now and gives the new content; `beforeReplace` runs under the
    // lock once the new content is on disk and only its rename is left
    // (where it throws, the file stays as it was): a log line written there
    // never meets a full disk that then refuses the store.
    void update(const std::function<QByteArray(const IniDocument&)>& change,
                const std::function<void()>& beforeReplace = {});
    // A counter's value as the next number counts it: no number or a
    // negative one counts 0, digits beyond the range count as its end.
    static qint64 CounterValue(const std::optional<QByteArrayView>& value);
    // "In <path> kann nicht geschrieben werden", and why where it is known.
    [[noreturn]] void failWrite(const QString& reason = {}) const;

    QString m_path;
    QString m_target; // m_path with its links followed; the refused link where m_refusal
    int m_refusal = 0;
    mutable std::unique_ptr<Snapshot> m_snapshot;
    mutable std::unique_ptr<WriteGeneration> m_generation;
};
