#pragma once

#include "Background.h"
#include "PeriodOverview.h"
#include "Stations.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

// The overview's count of a period over the counters of a venue (or one of
// them). Each counter's files are read on a thread of their own; what has
// not answered within limitMs() (a folder on a network mount that hangs) is
// shown as "nicht erreichbar" and the others are shown all the same. A read
// that hangs is left to itself, never waited for: it cannot be interrupted
// until the server answers or the mount gives up. The newest request wins;
// the next one reads every counter again.
class TVenueCount : public QObject {
    Q_OBJECT

public:
    explicit TVenueCount(QObject* parent = nullptr);
    ~TVenueCount() override;

    // All the stations together (`together`), or the first of them alone.
    void start(QList<Station> stations, bool together, const QDate& first, const QDate& last);
    bool pending() const { return m_latest.pending(); }

    // How long a counter's folder may take to answer.
    static int limitMs();
    static void setLimitMs(int milliseconds);
    static QString noAnswerText();

Q_SIGNALS:
    void counted(TPeriodOverview::Figures figures);

private:
    struct Request;
    void answer(const LatestOnly::Ticket& ticket, size_t index, TPeriodOverview::Counter counter);
    void finish();

    std::unique_ptr<Request> m_request;
    LatestOnly m_latest; // the newest request wins
};
