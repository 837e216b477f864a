#pragma once

#include "Result.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

// Work that must not hold up the window thread (a print server, a network
// folder, a long count) runs on a thread of its own; its result comes back to
// the window thread as a queued call, as KeePassXC's runThenCallback does, but
// nothing ever waits for it in a nested event loop. The window keeps painting
// and answering meanwhile; a control that must not start the work twice is
// disabled by its window until the result is there.
namespace Background {

// What the program's end does with work that still runs.
enum class AtExit {
    // Work that must finish (a print request, whose own waits are bounded):
    // it runs on a pool of threads that the program's end waits for, a
    // bounded time, and then takes down, so that nothing of it (its captures,
    // Qt's data of its thread) outlives the application.
    Finish,
    // Work that may hang (a read on a network folder that hangs may never
    // return): a thread of its own that is never joined.
    Abandon,
};

namespace Detail {
QObject* relay();
void startThread(AtExit atExit, std::function<void()> body);
} // namespace Detail

// Runs `work()` away from the window thread, then `then(result)` on the
// window thread, unless `context` is gone by then. `result` is a Result of
// what `work` returns: its value, or the text of what it threw (Attempt), so
// nothing thrown is lost or leaves the worker. `work` must not touch widgets.
template <typename Work, typename Then>
void run(QObject* context, Work work, Then then, AtExit atExit = AtExit::Finish) {
    QObject* relay = Detail::relay(); // made here, on the window thread
    Detail::startThread(atExit, [relay, guard = QPointer<QObject>(context), work = std::move(work),
                                 then = std::move(then)]() mutable {
        auto result = Attempt(work);
        QMetaObject::invokeMethod(
            relay,
            [guard, then = std::move(then), result = std::move(result)]() mutable {
                if (guard)
                    then(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

// Runs `step` on the window thread soon, from any thread; nothing once
// `context` is gone. For a worker that has something to show before its
// result (a progress window): the worker is handed the guard, made on the
// window thread, as the object may go while it runs.
void post(QPointer<QObject> context, std::function<void()> step);

// At the end of main(), once the windows are closed: waits at most `limitMs`
// for the work that must finish, and takes its threads down. Returns
// `exitCode` when nothing runs any more; otherwise ends the process at once
// with it, leaving what still runs (a thread asleep in a read on a hung
// network mount cannot be stopped; its windows are gone now).
int leave(int exitCode, int limitMs);

// How many of each kind run now.
int running(AtExit atExit);

} // namespace Background

// One request of its kind at a time, the newest winning: a new request
// drops the results of the ones before and tells them to stop (`cancelled`
// turns true), as a newer period replaces the count of an older one. A
// request may be one piece of work (run()) or several that answer apart
// (begin(), then isLatest() in each answer).
class LatestOnly {
public:
    // What a request carries to its work and back to its answers.
    struct Ticket {
        quint64 generation = 0;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };

    // Begins a new request; the ones before it are dropped and asked to stop.
    Ticket begin() {
        cancel();
        m_cancelled = std::make_shared<std::atomic<bool>>(false);
        m_pending = true;
        return Ticket{++m_generation, m_cancelled};
    }

    // Whether the answer of that request still counts.
    bool isLatest(const Ticket& ticket) const { return m_pending && ticket.generation == m_generation; }

    // The request has been answered.
    void finish(const Ticket& ticket) {
        if (!isLatest(ticket))
            return;
        m_pending = false;
        m_cancelled.reset();
    }

    template <typename Work, typename Then>
    void run(QObject* context, Work work, Then then, Background::AtExit atExit = Background::AtExit::Finish) {
        const Ticket ticket = begin();
        Background::run(
            context,
            [work = std::move(work), cancelled = ticket.cancelled]() mutable { return work(*cancelled); },
            [this, ticket, then = std::move(then)](auto result) mutable {
                if (!isLatest(ticket))
                    return;
                finish(ticket);
                then(std::move(result));
            },
            atExit);
    }

    // Drops the result of the request under way and asks it to stop.
    void cancel() {
        if (m_cancelled)
            m_cancelled->store(true);
        m_cancelled.reset();
        ++m_generation;
        m_pending = false;
    }

    bool pending() const { return m_pending; }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    quint64 m_generation = 0;
    bool m_pending = false;
};
