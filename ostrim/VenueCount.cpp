#include "VenueCount.h"

#include "Background.h"
#include "Diagnostics.h"

#include <QLocale>
#include <QTimer>

namespace {
std::atomic<int> limit{5000};
} // namespace

struct TVenueCount::Request {
    LatestOnly::Ticket ticket;
    QList<Station> stations;
    bool together;
    QDate first;
    QDate last;
    std::vector<std::optional<TPeriodOverview::Counter>> counters;
    size_t answered = 0;
    QTimer deadline;
};

TVenueCount::TVenueCount(QObject* parent)
    : QObject(parent) {
}

TVenueCount::~TVenueCount() {
    m_latest.cancel();
}

int TVenueCount::limitMs() {
    return limit.load();
}

void TVenueCount::setLimitMs(int milliseconds) {
    limit.store(milliseconds);
}

QString TVenueCount::noAnswerText() {
    return QStringLiteral("keine Antwort nach %1 s")
        .arg(QLocale::system().toString(limitMs() / 1000.0, 'g', 3));
}

void TVenueCount::start(QList<Station> stations, bool together, const QDate& first, const QDate& last) {
    // An older count stops where it can; its answers no longer count.
    if (!together && stations.size() > 1)
        stations = stations.mid(0, 1);
    auto request = std::make_unique<Request>();
    request->ticket = m_latest.begin();
    request->stations = std::move(stations);
    request->together = together;
    request->first = first;
    request->last = last;
    request->counters.resize(size_t(request->stations.size()));
    request->deadline.setSingleShot(true);
    request->deadline.setTimerType(Qt::PreciseTimer); // a coarse one may end it early
    connect(&request->deadline, &QTimer::timeout, this, [this, ticket = request->ticket] {
        if (m_latest.isLatest(ticket))
            finish();
    });
    request->deadline.start(limitMs());
    m_request = std::move(request);

    for (qsizetype i = 0; i < m_request->stations.size(); ++i) {
        // A read on a hung mount never returns before the mount gives up:
        // the program's end does not wait for it.
        Background::run(
            this,
            [station = m_request->stations[i], first, last, cancelled = m_request->ticket.cancelled] {
                return TPeriodOverview::ReadCounter(station, first, last, cancelled.get());
            },
            [this, ticket = m_request->ticket, index = size_t(i)](TPeriodOverview::Counter counter) {
                answer(ticket, index, std::move(counter));
            },
            Background::AtExit::Abandon);
    }
}

void TVenueCount::answer(const LatestOnly::Ticket& ticket, size_t index, TPeriodOverview::Counter counter) {
    if (!m_latest.isLatest(ticket))
        return; // an older request's, or one given up on
    m_request->counters[index] = std::move(counter);
    if (++m_request->answered == m_request->counters.size())
        finish();
}

void TVenueCount::finish() {
    std::unique_ptr<Request> request = std::move(m_request);
    m_latest.finish(request->ticket);
    request->deadline.stop();
    std::vector<TPeriodOverview::Counter> counters;
    for (size_t i = 0; i < request->counters.size(); ++i) {
        if (request->counters[i])
            counters.push_back(std::move(*request->counters[i]));
        else
            counters.push_back(
                TPeriodOverview::Unanswered(request->stations[qsizetype(i)].name, noAnswerText()));
        if (!counters.back().reached)
            Diagnostics::note(QStringLiteral("Station %1 (%2) nicht erreicht: %3")
                                  .arg(request->stations[qsizetype(i)].name,
                                       request->stations[qsizetype(i)].iniPath, counters.back().reason));
    }
    TPeriodOverview::Figures figures =
        request->together ? TPeriodOverview::Combine(std::move(counters), request->first, request->last)
                          : TPeriodOverview::Single(std::move(counters.front()));
    Q_EMIT counted(std::move(figures));
}
