#pragma once

#include "IniDocument.h"
#include "PeriodOverview.h"
#include "StationDays.h"
#include "Stations.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDate>
#include <QString>

#include <atomic>
#include <ctime>
#include <memory>
#include <sys/types.h>

// One counter's files as the overview last read them, kept between periods:
// its ticket.ini parsed, and its log's arrivals by day and hour. Refresh()
// brings them up to date by reading only what changed: ticket.ini again
// where it was replaced or changed, of the log only the lines appended since
// (a log only grows; one that is shorter, or other before the point read up
// to, is read again from its start). A counter on a slow network folder then
// costs its whole log once, and every later period only what was added.
//
// What was read of the log is kept with a hash of it. Where the log's times
// say it changed, the bytes just before the point read up to are compared
// (cheap: what a live view does every few seconds, and all an append
// needs); with `proveKept`, a log whose times changed while its size did not
// is read again up to that point and its hash compared, so that a log
// rewritten in place at the same size (a restore from a backup) is never
// counted from the old tally. The overview proves at each new period.
//
// Ostrim's own station is read as the listing reads it (its store through
// TTicketStore, a missing store being a station without tickets); any other
// counter's folder as a read-only mount gives it: nothing locked, nothing
// written. A folder that is missing, empty (a mount that failed) or has no
// ticket.ini is no counter without tickets: it is not reached, and the page
// says why.
//
// Not thread-safe: one read at a time, on any thread.
class TCounterFiles {
public:
    explicit TCounterFiles(Station station);

    // Reads what changed. `progress`, where given, grows with every answer
    // of the folder (a file's state, a block of the log), for a watcher
    // that tells a slow folder from one that gives no answer.
    void Refresh(std::atomic<qint64>* progress = nullptr, bool proveKept = true);

    // The counter's figures of the period, from what was read.
    TPeriodOverview::Counter Figures(const QDate& first, const QDate& last,
                                     const std::atomic<bool>* cancelled = nullptr) const;

    const Station& station() const { return m_station; }
    // The bytes the last Refresh() read from the log and from ticket.ini.
    qint64 lastLogBytes() const { return m_lastLogBytes; }
    qint64 lastIniBytes() const { return m_lastIniBytes; }

private:
    // What tells whether a file is still the one read: a replaced or
    // changed file differs in one of them.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified{};
        timespec changed{};
        bool operator==(const Stamp& other) const;
    };

    void refreshStore(std::atomic<qint64>* progress);
    void refreshLog(std::atomic<qint64>* progress, bool proveKept);
    // Whether the file's bytes [0, m_logDone) hash as what was counted.
    bool keptPartUnchanged(int fd, std::atomic<qint64>* progress);
    // Reads the log again from its start, its days in the calendar given.
    void restartLog(const StationCalendar& calendar);
    // The calendar of the counter's store as last read.
    StationCalendar storeCalendar() const;

    Station m_station;
    // ticket.ini of another counter
    bool m_reached = true;
    QString m_reason;
    Stamp m_storeStamp;
    qint64 m_storeReadAt = 0; // the wall clock (s) of the last read of it
    std::shared_ptr<const IniDocument> m_store;
    std::shared_ptr<const StationDays> m_days; // of m_store
    // data.sys
    QString m_logError;
    Stamp m_logStamp;
    qint64 m_logDone = 0; // bytes of whole lines counted into m_lines
    QByteArray m_logSeal; // the last bytes before m_logDone, to tell the same log
    QCryptographicHash m_logHash{QCryptographicHash::Md5}; // of the bytes [0, m_logDone)
    TPeriodOverview::ArrivalTally m_lines;
    QByteArray m_unfinished; // a last line still without its line end
    qint64 m_lastLogBytes = 0;
    qint64 m_lastIniBytes = 0;
};
