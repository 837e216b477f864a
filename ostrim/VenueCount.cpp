#include "VenueCount.h"

#include "CounterFiles.h"
#include "Diagnostics.h"
#include "RegionalDate.h"
#include "StationError.h"

#include <QLocale>

#include <algorithm>

namespace {
std::atomic<int> limit{5000};

// The station's files name its counter: a name may change, its files not.
QString keyOf(const Station& station) {
    return station.iniPath + QLatin1Char('\n') + station.logPath + (station.own ? u'*' : u' ');
}
} // namespace

// A counter's files as read so far, and its read under way.
struct TVenueCount::Counter {
    // With the counter while no read is under way; with the read meanwhile.
    std::shared_ptr<TCounterFiles> files;
    bool reading = false;
    // What the read under way has got, and when the folder last answered.
    std::shared_ptr<ReadProgress> progress;
};

struct TVenueCount::Request {
    LatestOnly::Ticket ticket;
    QList<Station> stations;
    bool together;
    QDate first;
    QDate last;
    std::vector<std::optional<TPeriodOverview::Counter>> counters;
    QElapsedTimer age;
    bool shown = false;
    std::vector<Outcome> shownOutcomes;
    std::vector<bool> noted; // counters not reached that the diagnostic log has
};

TVenueCount::TVenueCount(QObject* parent)
    : QObject(parent) {
    m_watch.setTimerType(Qt::PreciseTimer);
    connect(&m_watch, &QTimer::timeout, this, &TVenueCount::review);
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
        .arg(RegionalLocale().toString(limitMs() / 1000.0, 'g', 3));
}

void TVenueCount::cancel() {
    m_latest.cancel();
    m_request.reset();
    m_watch.stop();
}

bool TVenueCount::pending() const {
    return m_latest.pending();
}

TVenueCount::Counter& TVenueCount::counterFor(const Station& station) {
    Counter& counter = m_counters[keyOf(station)];
    if (!counter.files && !counter.reading)
        counter.files = std::make_shared<TCounterFiles>(station);
    return counter;
}

void TVenueCount::start(QList<Station> stations, bool together, const QDate& first, const QDate& last) {
    if (!together && stations.size() > 1)
        stations = stations.mid(0, 1);
    auto request = std::make_unique<Request>();
    request->ticket = m_latest.begin();
    request->stations = std::move(stations);
    request->together = together;
    request->first = first;
    request->last = last;
    request->counters.resize(size_t(request->stations.size()));
    request->noted.resize(request->counters.size());
    request->age.start();
    m_request = std::move(request);
    // A counter whose read is under way is counted for this period when the
    // read is back: no second read of the same folder.
    for (const Station& station : std::as_const(m_request->stations)) {
        Counter& counter = counterFor(station);
        if (!counter.reading)
            read(counter, first, last);
    }
    review();
}

void TVenueCount::read(Counter& counter, const QDate& first, const QDate& last) {
    counter.reading = true;
    counter.progress = std::make_shared<ReadProgress>();
    std::shared_ptr<TCounterFiles> files = std::move(counter.files);
    const QString key = keyOf(files->station());
    // A read on a hung mount never returns before the mount gives up: the
    // program's end does not wait for it.
    Background::run(
        this,
        [files, progress = counter.progress, first, last, cancelled = m_request->ticket.cancelled] {
            files->Refresh(progress.get());
            return files->Figures(first, last, cancelled.get());
        },
        [this, key, first, last, files](Result<TPeriodOverview::Counter> figures) mutable {
            // Whatever the read threw: this counter unanswered, the others shown.
            arrived(key, first, last,
                    figures ? std::move(figures).value()
                            : TPeriodOverview::Unanswered(files->station().name, figures.error()),
                    std::move(files));
        },
        Background::AtExit::Abandon);
}

void TVenueCount::arrived(const QString& key, const QDate& first, const QDate& last,
                          TPeriodOverview::Counter figures, std::shared_ptr<TCounterFiles> files) {
    Counter& counter = m_counters[key];
    counter.files = std::move(files);
    counter.reading = false;
    if (!m_request)
        return;
    for (qsizetype i = 0; i < m_request->stations.size(); ++i) {
        if (keyOf(m_request->stations[i]) != key)
            continue;
        if (first != m_request->first || last != m_request->last) {
            // Read for a period chosen before: the files are up to date now,
            // and the latest period is counted from them.
            read(counter, m_request->first, m_request->last);
            return;
        }
        figures.name = m_request->stations[i].name;
        m_request->counters[size_t(i)] = std::move(figures);
        break;
    }
    review();
}

TVenueCount::Outcome TVenueCount::outcomeOf(size_t index) const {
    if (m_request->counters[index])
        return Outcome::Answered;
    const auto found = m_counters.find(keyOf(m_request->stations[qsizetype(index)]));
    if (found == m_counters.end() || !found->second.reading)
        return Outcome::Waiting;
    return found->second.progress->silenceMs() >= limitMs() ? Outcome::Silent : Outcome::Reading;
}

qint64 TVenueCount::silenceOf(size_t index) const {
    const auto found = m_counters.find(keyOf(m_request->stations[qsizetype(index)]));
    if (found == m_counters.end() || !found->second.reading)
        return 0;
    return found->second.progress->silenceMs();
}

void TVenueCount::review() {
    if (!m_request)
        return;
    std::vector<Outcome> outcomes;
    bool underWay = false;
    for (size_t i = 0; i < m_request->counters.size(); ++i) {
        outcomes.push_back(outcomeOf(i));
        underWay = underWay || outcomes.back() != Outcome::Answered;
    }
    if (!underWay)
        m_watch.stop();
    else
        watchUntilNextChange();
    if (!m_request->shown) {
        // First once each counter has answered or fallen silent; past the
        // limit also with counters still being read, where they are: those
        // that answered lately (not one that answered once at the start,
        // from what the mount kept, and then fell silent).
        bool ready = true;
        for (size_t i = 0; i < outcomes.size() && ready; ++i) {
            if (outcomes[i] == Outcome::Reading)
                ready = m_request->age.elapsed() >= limitMs() && silenceOf(i) < limitMs() / 2;
            else
                ready = outcomes[i] != Outcome::Waiting;
        }
        if (!ready)
            return;
    } else if (outcomes == m_request->shownOutcomes) {
        return;
    }
    m_request->shownOutcomes = std::move(outcomes);
    show();
}

void TVenueCount::watchUntilNextChange() {
    // The next look comes at the moment a counter falls silent or the limit
    // of the first showing passes, if that is sooner than the usual look,
    // which sees the answers that came meanwhile: a look every so often
    // would show a counter silent up to that much after the limit.
    const qint64 limit = limitMs();
    qint64 next = qBound(20, limit / 20, 250);
    if (!m_request->shown && m_request->age.elapsed() < limit)
        next = qMin(next, limit - m_request->age.elapsed());
    for (size_t i = 0; i < m_request->counters.size(); ++i) {
        if (m_request->counters[i])
            continue;
        const qint64 silence = silenceOf(i);
        if (silence < limit)
            next = qMin(next, limit - silence);
    }
    m_watch.start(int(qMax<qint64>(next, 1)));
}

void TVenueCount::show() {
    Request& request = *m_request;
    if (!request.shown) {
        request.shown = true;
        m_latest.finish(request.ticket);
    }
    std::vector<TPeriodOverview::Counter> counters;
    for (size_t i = 0; i < request.counters.size(); ++i) {
        const Station& station = request.stations[qsizetype(i)];
        const Outcome outcome = request.shownOutcomes[i];
        if (outcome == Outcome::Answered)
            counters.push_back(*request.counters[i]);
        else if (outcome == Outcome::Silent)
            counters.push_back(TPeriodOverview::Unanswered(station.name, noAnswerText()));
        else
            counters.push_back(TPeriodOverview::StillReading(station.name));
        // Said once per counter and period.
        if (!counters.back().reached && !counters.back().reading && !request.noted[i]) {
            request.noted[i] = true;
            Diagnostics::note(QStringLiteral("Station %1 (%2) nicht erreicht: %3")
                                  .arg(station.name, station.iniPath, counters.back().reason));
        }
    }
    TPeriodOverview::Figures figures =
        request.together ? TPeriodOverview::Combine(std::move(counters), request.first, request.last)
                         : TPeriodOverview::Single(std::move(counters.front()));
    Q_EMIT counted(std::move(figures));
}
