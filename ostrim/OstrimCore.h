#pragma once

#include "Background.h"
#include "Stations.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// One read of its kind at a time, and only the newest request answered. A
// read on a network folder may sleep in the kernel for as long as the mount
// hangs, and nothing can stop it: it runs on a thread of its own that is
// never joined (AtExit::Abandon), and no second read is started beside it. A
// request made while a read is out waits for that one to come back and is
// then read itself, so that its answer holds the files as they were after
// the request; the read it replaces is asked to stop (a long listing ends
// early) and its answer is dropped (LatestOnly).
class OneReadAtATime {
public:
    // `work(cancelled)` runs on the worker; `answer(result)` on the window
    // thread, for the newest request only, while `context` lives.
    template <typename Work, typename Answer> void request(QObject* context, Work work, Answer answer) {
        const LatestOnly::Ticket ticket = m_latest.begin();
        m_next = [this, context, ticket, work = std::move(work), answer = std::move(answer)]() mutable {
            m_out = true;
            Background::run(
                context,
                [work = std::move(work), cancelled = ticket.cancelled]() mutable { return work(*cancelled); },
                [this, ticket, answer = std::move(answer)](auto result) mutable {
                    m_out = false;
                    if (m_next)
                        std::exchange(m_next, {})();
                    if (!m_latest.isLatest(ticket))
                        return;
                    m_latest.finish(ticket);
                    answer(std::move(result));
                },
                Background::AtExit::Abandon);
        };
        if (!m_out)
            std::exchange(m_next, {})();
    }

    // Drops the answer of the request under way (its read, where one is
    // out, goes on to its end unseen).
    void cancel() {
        m_latest.cancel();
        m_next = nullptr;
    }

    // A request waits for its answer.
    bool pending() const { return m_latest.pending(); }
    // A read is out: under way, or hanging.
    bool out() const { return m_out; }

private:
    LatestOnly m_latest;
    bool m_out = false;
    std::function<void()> m_next; // the newest request, while a read is out
};

// Ostrim's station files, without a window: where ticket.ini lies
// (FIniPath), the PIN that the logon expects, the listing of a period, the
// raw issue log, the PIN change, and the counters that [Stationen] lists for
// the overview. Every read and write runs on a worker, whichever window
// asks; the answers come back to the window thread as signals, and the
// windows paint them. The reads may hang on a network folder (a station
// folder or a program folder on a NAS): one of each kind at a time
// (OneReadAtATime), the newest period replacing an older one.
class TOstrimCore : public QObject {
    Q_OBJECT

public:
    explicit TOstrimCore(QObject* parent = nullptr);

    // ticket.ini, and the log: beside the running program file, worked out
    // anew at each read, unless `logPath` names one (the overview's host,
    // which keeps the log beside ticket.ini).
    void setPaths(QString iniPath, QString logPath = QString());
    const QString& iniPath() const { return FIniPath; }
    QString logPath() const;

    // The PIN that the logon expects while ticket.ini holds none (build setting).
    static QString DefaultPin();
    // The PIN a stored [Option] license value stands for; a value too short
    // to hold one counts as none, and the default applies.
    static QString PinOf(const QString& value);

    // The PIN the logon expects: pinRead(pin, ""); where ticket.ini cannot
    // be read, pinRead(DefaultPin(), why).
    void readPin();
    // The listing of the period (TPeriodReport): listingRead(text), or
    // listingFailed(why). A newer period replaces the one under way.
    void readListing(const QDate& first, const QDate& last);
    void cancelListing();
    // data.sys whole, as the file holds it: logRead(bytes), or logFailed(why)
    // ("Datei … kann nicht geöffnet werden" and its cause).
    void readLog();
    void cancelLog();
    // Stores a new PIN: at least four characters (only the first four
    // count), none that ticket.ini cannot hold. Waits for the store's lock
    // (Kalvo issuing). pinChangeEnded("") once written, or with why not.
    void changePin(const QString& entered);
    // The counters of the venue, the own station first (TStations::Read):
    // stationsRead(stations, notes), or stationsFailed(why).
    void readStations();

    bool pinPending() const { return m_pin.pending(); }
    bool listingPending() const { return m_listing.pending(); }
    bool logPending() const { return m_log.pending(); }
    bool stationsPending() const { return m_stations.pending(); }
    bool pinChangePending() const { return m_pinChanging; }

Q_SIGNALS:
    void pinRead(const QString& pin, const QString& error);
    void listingRead(const QString& text);
    void listingFailed(const QString& error);
    void logRead(const QByteArray& bytes);
    void logFailed(const QString& error);
    void pinChangeEnded(const QString& error);
    void stationsRead(const QList<Station>& stations, const QStringList& notes);
    void stationsFailed(const QString& error);

private:
    QString FIniPath;
    QString m_logPath; // empty: beside the running program
    OneReadAtATime m_pin;
    OneReadAtATime m_listing;
    OneReadAtATime m_log;
    OneReadAtATime m_stations;
    bool m_pinChanging = false;
};
