#include "Background.h"

#include <QGuiApplication>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {
std::mutex countLock;
std::condition_variable countChanged;
int finishing = 0;
int abandoned = 0;

int& counter(Background::AtExit atExit) {
    return atExit == Background::AtExit::Finish ? finishing : abandoned;
}
} // namespace

QObject* Background::Detail::relay() {
    // Lives on the window thread, where it is first asked for, to the very end.
    static QObject* const relay = new QObject;
    return relay;
}

void Background::Detail::started(AtExit atExit) {
    const std::lock_guard<std::mutex> hold(countLock);
    ++counter(atExit);
}

void Background::Detail::ended(AtExit atExit) {
    {
        const std::lock_guard<std::mutex> hold(countLock);
        --counter(atExit);
    }
    countChanged.notify_all();
}

void Background::Detail::startThread(std::function<void()> body) {
    // Never joined: a thread may sleep in the kernel for as long as a network
    // mount hangs. leave() keeps the count of those that must finish.
    std::thread(std::move(body)).detach();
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
    const std::lock_guard<std::mutex> hold(countLock);
    return counter(atExit);
}

int Background::leave(int exitCode, int limitMs) {
    // The windows go from the screen now, whatever still runs.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::sync();
    std::unique_lock<std::mutex> hold(countLock);
    countChanged.wait_for(hold, std::chrono::milliseconds(limitMs), [] { return finishing == 0; });
    if (finishing == 0 && abandoned == 0)
        return exitCode;
    hold.unlock();
    // What still runs may touch what the program's end would take down.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
