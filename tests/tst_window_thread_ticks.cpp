// The window thread's ticks (WindowThreadTicks), which the window tests use
// to show that a window answered while its work waited: they count only
// while the work is pending, so that a work that held the window thread up
// until it was done fails the helper, and a work on a worker passes it.
#include "Background.h"
#include "FileLock.h"
#include "WindowThreadTicks.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

class TestWindowThreadTicks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyAWaitAwayFromTheWindowThreadPasses_data();
    void onlyAWaitAwayFromTheWindowThreadPasses();
};

void TestWindowThreadTicks::onlyAWaitAwayFromTheWindowThreadPasses_data() {
    QTest::addColumn<bool>("onWorker");
    QTest::newRow("the wait on a worker") << true;
    QTest::newRow("the wait on the window thread") << false;
}

void TestWindowThreadTicks::onlyAWaitAwayFromTheWindowThreadPasses() {
    QFETCH(bool, onWorker);
    // The work waits for a lock that the test holds, as an issue waits for
    // the store's lock that another program holds; it gives up after its
    // own bound.
    QTemporaryDir dir;
    const QString lockPath = dir.filePath(QStringLiteral("ticket.ini.lock"));
    auto held = std::make_unique<FileLock::ExclusiveLock>(lockPath, 0);
    QCOMPARE(held->error(), 0);
    bool pending = true;
    int lockError = -1;
    const auto wait = [lockPath, onWorker] {
        return FileLock::ExclusiveLock(lockPath, onWorker ? 60000 : 1500).error();
    };
    WindowThreadTicks ticks([&pending] { return pending; });
    QObject context;
    if (onWorker) {
        Background::run(&context, wait, [&](const Result<int>& error) {
            lockError = error ? error.value() : -2;
            pending = false;
        });
    } else {
        QTimer::singleShot(0, &context, [&] {
            lockError = wait();
            pending = false;
        });
    }
    const bool ran = ticks.ranOn();
    QCOMPARE(ran, onWorker);
    // The test lets go: the work ends either way.
    held.reset();
    QVERIFY(QTest::qWaitFor([&] { return !pending; }, 60000));
    // On the window thread the wait ran out while the test held the lock.
    QCOMPARE(lockError == 0, onWorker);
    // Once it has ended, the window thread's ticks count no more.
    const int counted = ticks.count();
    QTimer other;
    QSignalSpy otherTicks(&other, &QTimer::timeout);
    other.start(10);
    QVERIFY(QTest::qWaitFor([&] { return otherTicks.size() >= 10; }, 60000));
    QCOMPARE(ticks.count(), counted);
}

QTEST_GUILESS_MAIN(TestWindowThreadTicks)
#include "tst_window_thread_ticks.moc"
