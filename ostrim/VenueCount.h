#pragma once

#include "Background.h"
#include "PeriodOverview.h"
#include "Stations.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TCounterFiles;

// The overview's count of a period over the counters of a venue (or one of
// them). Each counter keeps what was read of its files (TCounterFiles), so a
// new period reads only what changed since. Each counter's files are read on
// a thread of its own, one read at a time per counter however often the
// period changes: a period chosen while a read is under way is counted when
// it is back.
//
// The time limit is for silence, not for the whole read: a counter whose
// folder gives no answer for limitMs() (a mount that hangs) is shown as "nicht
// erreichbar", one that answers slowly (a slow link) as still being read.
// The figures are shown once every counter has answered or fallen silent, or
// once the limit has passed; after that, again whenever a counter's figures
// arrive or it falls silent, without a new choice of the period. A read that
// hangs is left to itself, never waited for: it cannot be interrupted until
// the server answers or the mount gives up, and no further thread is started
// for that counter meanwhile.
class TVenueCount : public QObject {
    Q_OBJECT

public:
    explicit TVenueCount(QObject* parent = nullptr);
    ~TVenueCount() override;

    // All the stations together (`together`), or the first of them alone.
    // A new period and a live look at the same one alike: each counter's
    // kept figures are proved against its files (TCounterFiles::Refresh).
    void start(QList<Station> stations, bool together, const QDate& first, const QDate& last);
    // The latest period's figures are not shown yet.
    bool pending() const;
    // Drops the request under way (a period that needs no count).
    void cancel();

    // How long a counter's folder may stay silent.
    static int limitMs();
    static void setLimitMs(int milliseconds);
    static QString noAnswerText();

Q_SIGNALS:
    // The latest period's figures: first when they can be shown, then again
    // with each counter that comes in later or falls silent.
    void counted(TPeriodOverview::Figures figures);

private:
    struct Counter;
    struct Request;
    enum class Outcome { Waiting, Answered, Reading, Silent };

    Counter& counterFor(const Station& station);
    void read(Counter& counter, const QDate& first, const QDate& last);
    void arrived(const QString& key, const QDate& first, const QDate& last, TPeriodOverview::Counter figures,
                 std::shared_ptr<TCounterFiles> files);
    Outcome outcomeOf(size_t index) const;
    qint64 silenceOf(size_t index) const; // ms since the counter's folder last answered
    void review();
    // Sets the watch for the next moment a counter's outcome may change.
    void watchUntilNextChange();
    void show();

    std::map<QString, Counter> m_counters; // by the station's files
    std::unique_ptr<Request> m_request;
    LatestOnly m_latest; // the newest period wins; an older one's counts stop where they can
    QTimer m_watch;      // while a read of the latest period is under way
};
