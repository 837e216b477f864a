#pragma once

#include "FileStamp.h"
#include "IniDocument.h"
#include "PeriodOverview.h"
#include "StationDays.h"
#include "Stations.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDate>
#include <QString>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <sys/types.h>

// What a read of a counter's folder has got so far, for a watcher on another
// thread: how much (answers and bytes), and when the folder last answered,
// on the steady clock (ReadProgress::now()). The time is taken as the answer
// comes, so that a watcher who looks now and then tells silence to the
// millisecond.
struct ReadProgress {
    std::atomic<qint64> amount{0};
    std::atomic<qint64> lastAnswerMs{now()};

    void answered(qint64 got) {
        amount.fetch_add(got, std::memory_order_relaxed);
        lastAnswerMs.store(now(), std::memory_order_relaxed);
    }
    // Milliseconds since the folder last answered.
    qint64 silenceMs() const { return now() - lastAnswerMs.load(std::memory_order_relaxed); }
    static qint64 now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// One counter's files as the overview last read them, kept between looks:
// its ticket.ini parsed, and its log's arrivals by day and hour. Refresh()
// brings them up to date by reading only what changed: ticket.ini again
// where it was replaced or changed, of the log only the lines appended since
// (a log only grows; one that is shorter, or other where it was read, is
// read again from its start).
//
// What was counted of the log is trusted only where it is proved, at every
// Refresh(), whoever asks (a live look, a new period, a window reopened):
// where the log's identity, size or times changed since the last read, or
// that read was within their resolution, every byte counted before is read
// again and compared by its hash, and the bytes just before the point read
// up to first (a replaced log is told by them at once). A log rewritten in
// place, at the same size or grown since, is counted anew. A log that grew
// costs what was appended and that proof, one read of what was kept; one
// that did not change costs only its state.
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

    // Reads what changed. `progress`, where given, takes every answer of
    // the folder (a file's state, a block of the log), for a watcher that
    // tells a slow folder from one that gives no answer.
    void Refresh(ReadProgress* progress = nullptr);

    // The counter's figures of the period, from what was read.
    TPeriodOverview::Counter Figures(const QDate& first, const QDate& last,
                                     const std::atomic<bool>* cancelled = nullptr) const;

    const Station& station() const { return m_station; }
    // The bytes the last Refresh() read from the log (the proof included)
    // and from ticket.ini.
    qint64 lastLogBytes() const { return m_lastLogBytes; }
    qint64 lastIniBytes() const { return m_lastIniBytes; }

private:
    void refreshStore(ReadProgress* progress);
    void refreshLog(ReadProgress* progress);
    // Whether the file (of `size` bytes) still holds what was counted:
    // its bytes [0, m_logDone) end with the seal and hash as they did.
    bool keptPartUnchanged(int fd, off_t size, ReadProgress* progress);
    // Reads the log again from its start, its days in the calendar given.
    void restartLog(const StationCalendar& calendar);
    // The calendar of the counter's store as last read.
    StationCalendar storeCalendar() const;

    Station m_station;
    // ticket.ini of another counter
    bool m_reached = true;
    QString m_reason;
    FileStamp m_storeStamp;
    qint64 m_storeReadAt = 0; // the wall clock (s) of the last read of it
    std::shared_ptr<const IniDocument> m_store;
    std::shared_ptr<const StationDays> m_days; // of m_store
    // data.sys
    QString m_logError;
    FileStamp m_logStamp;
    qint64 m_logReadAt = 0; // the wall clock (ns) when m_logStamp was taken
    qint64 m_logDone = 0;   // bytes of whole lines counted into m_lines
    QByteArray m_logSeal;   // the last bytes before m_logDone, to tell the same log
    // Faster than MD5, and no rewrite can be made to hash as the bytes counted.
    static constexpr QCryptographicHash::Algorithm LogHash = QCryptographicHash::Blake2b_256;
    QCryptographicHash m_logHash{LogHash}; // of the bytes [0, m_logDone)
    TPeriodOverview::ArrivalTally m_lines;
    QByteArray m_unfinished; // a last line still without its line end
    qint64 m_lastLogBytes = 0;
    qint64 m_lastIniBytes = 0;
};
