#include "Background.h"

#include <QGuiApplication>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {
std::mutex countLock;
int abandoned = 0;

QThreadPool* finishingPool() {
    // Made on the window thread at the first request; taken down by leave().
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("Background::Finish"));
        return made;
    }();
    return pool;
}
bool finishingPoolGone = false;
} // namespace

QObject* Background::Detail::relay() {
    // Lives on the window thread, where it is first asked for, to the very end.
    static QObject* const relay = new QObject;
    return relay;
}

void Background::Detail::startThread(AtExit atExit, std::function<void()> body) {
    if (atExit == AtExit::Finish) {
        finishingPool()->start(std::move(body));
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(countLock);
        ++abandoned;
    }
    // Never joined: a thread may sleep in the kernel for as long as a network
    // mount hangs.
    std::thread([body = std::move(body)]() mutable {
        body();
        body = nullptr;
        const std::lock_guard<std::mutex> hold(countLock);
        --abandoned;
    }).detach();
}

void Background::post(QPointer<QObject> context, std::function<void()> step) {
    QMetaObject::invokeMethod(
        Detail::relay(),
        [guard = std::move(context), step = std::move(step)] {
            if (guard)
                step();
        },
        Qt::QueuedConnection);
}

int Background::running(AtExit atExit) {
    if (atExit == AtExit::Finish)
        return finishingPoolGone ? 0 : finishingPool()->activeThreadCount();
    const std::lock_guard<std::mutex> hold(countLock);
    return abandoned;
}

int Background::leave(int exitCode, int limitMs) {
    // The windows go from the screen now, whatever still runs.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::sync();
    // The work that must finish gets its bounded time; once it is done its
    // threads end, and with them what Qt keeps for each thread.
    bool finished = true;
    if (!finishingPoolGone) {
        finished = finishingPool()->waitForDone(limitMs);
        if (finished) {
            delete finishingPool();
            finishingPoolGone = true;
        }
    }
    if (finished && running(AtExit::Abandon) == 0)
        return exitCode;
    // What still runs may touch what the program's end would take down.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
