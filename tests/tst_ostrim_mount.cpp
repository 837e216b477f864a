// Ostrim with its station folder (Windir) and its program folder on a
// network mount whose far side stops answering (sshfs to an sshd of the
// test's own, its sftp-server stopped): the logon, the listing, "Protokoll"
// and the overview each say that they read while the read hangs, the window
// thread runs on meanwhile, no read is started a second time, and once the
// far side answers again each shows what the files hold.
#include "ListingText.h"
#include "OstrimCore.h"
#include "OstrimFixture.h"
#include "Overview.h"
#include "PinCodec.h"
#include "ReadingVeil.h"
#include "SshfsMount.h"
#include "TextPane.h"
#include "UiFonts.h"
#include "VenueCount.h"
#include "WindowThreadTicks.h"

#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
// The counters' time limit in these tests: a folder silent this long is
// "nicht erreichbar".
constexpr int LimitMs = 2000;

// The far side stopped, and let go again at the latest after a minute: a
// read that the window thread waits for (as the window did before it had a
// core) gets its answer then, and the test fails instead of hanging.
class Frozen {
public:
    explicit Frozen(SshfsMount& mount)
        : m_mount(mount)
        , m_frozen(mount.freeze()) {
        m_watch = std::thread([this] {
            std::unique_lock<std::mutex> hold(m_lock);
            if (!m_change.wait_for(hold, std::chrono::minutes(1), [this] { return m_thawed; })) {
                m_mount.thaw();
                m_thawed = true;
            }
        });
    }
    ~Frozen() { thaw(); }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;

    bool frozen() const { return m_frozen; }
    void thaw() {
        if (!m_watch.joinable())
            return;
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            if (!m_thawed)
                m_mount.thaw();
            m_thawed = true;
        }
        m_change.notify_all();
        m_watch.join();
    }

private:
    SshfsMount& m_mount;
    bool m_frozen;
    std::mutex m_lock;
    std::condition_variable m_change;
    bool m_thawed = false;
    std::thread m_watch;
};

// Ten ticks of the window thread while `pending` still holds: the window ran
// while the read waited, and the read is still under way.
bool ranWhilePending(const std::function<bool()>& pending) {
    WindowThreadTicks ticks(pending);
    return ticks.ranOn() && pending();
}

QString listing(const QStringList& dayLines) {
    return expectedListing(dayLines).join(QLatin1Char('\n'));
}

const QByteArray Log = "07.03.2024 19:30:00 12\r\n08.03.2024 14:05:09 1\r\n08.03.2024 20:15:00 57\r\n";
} // namespace

class TestOstrimMount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void logonWhileThePinHangs_data();
    void logonWhileThePinHangs();
    void listingWhileTheStoreHangs();
    void rawLogWhileTheLogHangs();
    void overviewWhileTheStationHangs();

private:
    std::unique_ptr<Tfauswertung> loggedIn() { return startOstrim(typePin(QStringLiteral("4711"))); }

    QTemporaryDir m_dir;
    QString m_server;  // the far side's folder
    QString m_mounted; // Windir and the program folder, through sshfs
    std::unique_ptr<SshfsMount> m_mount;
    std::unique_ptr<StationFixture> f;
};

void TestOstrimMount::initTestCase() {
    InstallFontSubstitutes();
    m_server = m_dir.filePath(QStringLiteral("server"));
    m_mounted = m_dir.filePath(QStringLiteral("mnt"));
    QVERIFY(QDir().mkpath(m_server));
    // The stored PIN is 4711, not the default: the logon can only take it
    // once the store has been read.
    QVERIFY(Tfauswertung::DefaultPin() != QLatin1String("4711"));
    QVERIFY(
        writeBytes(m_server + QStringLiteral("/ticket.ini"),
                   "[Option]\r\nlicense=" +
                       TPinCodec::Encode(QStringLiteral("4711"), TPinCodec::ClockSeededSource()).toLatin1() +
                       "\r\n[07.03.2024]\r\nNr=12\r\n[08.03.2024]\r\nNr=57\r\n"));
    QVERIFY(writeBytes(m_server + QStringLiteral("/data.sys"), Log));
    m_mount = std::make_unique<SshfsMount>(m_server, m_mounted);
    if (!m_mount->ready())
        QSKIP(qPrintable(m_mount->problem()));
    TVenueCount::setLimitMs(LimitMs);
}

void TestOstrimMount::cleanupTestCase() {
    m_mount.reset();
}

void TestOstrimMount::init() {
    f = std::make_unique<StationFixture>();
    qputenv("Windir", QFile::encodeName(m_mounted));
    ProgramFile::setPathForTesting(m_mounted + QStringLiteral("/ostrim"));
}

void TestOstrimMount::cleanup() {
    if (m_mount)
        m_mount->thaw();
    // Every read that hung has come back.
    QTRY_COMPARE_WITH_TIMEOUT(Background::running(Background::AtExit::Abandon), 0, 60000);
    f.reset();
}

void TestOstrimMount::logonWhileThePinHangs_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("loggedOn");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("the stored PIN, OK pressed meanwhile")
        << "4711" << int(Qt::Key_Return) << true << QStringList();
    QTest::newRow("the default PIN, OK pressed meanwhile")
        << Tfauswertung::DefaultPin() << int(Qt::Key_Return) << false
        << QStringList{QStringLiteral("PIN-Fehler")};
    QTest::newRow("Escape meanwhile") << "4711" << int(Qt::Key_Escape) << false << QStringList();
}

void TestOstrimMount::logonWhileThePinHangs() {
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(bool, loggedOn);
    QFETCH(QStringList, messages);
    Frozen frozen(*m_mount);
    QVERIFY(frozen.frozen());
    QCoreApplication::setApplicationName(QStringLiteral("Ostrim"));
    auto window = std::make_unique<Tfauswertung>();
    QSignalSpy ended(window.get(), &Tfauswertung::logonEnded);
    // The logon is open at once, before the window, and says that it reads.
    const QPointer<Tflogon> logon = window->logon();
    QVERIFY(logon && logon->isVisible());
    QVERIFY(!window->isVisible());
    QVERIFY(logon->reading());
    QVERIFY(logon->readingNote->isVisibleTo(logon));
    QCOMPARE(logon->readingNote->text(), QStringLiteral("PIN wird gelesen …"));
    QVERIFY(ranWhilePending([&] { return logon && logon->reading(); }));

    // Typed and answered as a person does, while the PIN is still read.
    QTest::keyClicks(logon->pinfeld, typed);
    QTest::keyClick(logon->pinfeld, Qt::Key(key));
    if (key == Qt::Key_Escape) {
        // Escape ends Ostrim there and then, whatever the mount does.
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended[0][0].toBool(), false);
        QVERIFY(window->endRequested());
        QVERIFY(!window->isVisible());
        QVERIFY(f->messages.isEmpty());
        return;
    }
    // OK waits for the PIN: the entry stands as pressed, the dialog open.
    QVERIFY(logon->isVisible());
    QVERIFY(logon->entryWaiting());
    QVERIFY(logon->pinfeld->isReadOnly());
    QVERIFY(!logon->SpeedButton1->isEnabled());
    QCOMPARE(logon->readingNote->text(),
             QStringLiteral("PIN wird gelesen … Die Eingabe wird geprüft, sobald sie da ist."));
    QVERIFY(ranWhilePending([&] { return logon && logon->reading(); }));
    QVERIFY(ended.isEmpty());
    QVERIFY(f->messages.isEmpty());

    // The far side answers: the entry is compared with the stored PIN.
    frozen.thaw();
    if (loggedOn) {
        QVERIFY(ended.wait(60000) || !ended.isEmpty());
        QCOMPARE(ended[0][0].toBool(), true);
        QVERIFY(window->isVisible());
        QVERIFY(waitForText(*window));
        QCOMPARE(window->Protokoll->toPlainText(), listing({QStringLiteral("  08.03.2024: 57")}));
    } else {
        QVERIFY(QTest::qWaitFor([&] { return !f->messages.isEmpty(); }, 60000));
        QVERIFY(logon && logon->isVisible());
        QVERIFY(ended.isEmpty());
        QCOMPARE(logon->pinfeld->text(), QString());
        QVERIFY(!logon->pinfeld->isReadOnly());
        QVERIFY(logon->SpeedButton1->isEnabled());
        QVERIFY(!logon->readingNote->isVisibleTo(logon));
        // The right one goes in at once now.
        QTest::keyClicks(logon->pinfeld, QStringLiteral("4711"));
        QTest::keyClick(logon->pinfeld, Qt::Key_Return);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended[0][0].toBool(), true);
    }
    QStringList said;
    for (const auto& message : std::as_const(f->messages))
        said.append(message.second);
    QCOMPARE(said, messages);
}

void TestOstrimMount::listingWhileTheStoreHangs() {
    const auto window = loggedIn();
    QVERIFY(!window->endRequested());
    const QString before = window->Protokoll->toPlainText();
    QCOMPARE(before, listing({QStringLiteral("  08.03.2024: 57")}));
    const auto* veil = window->findChild<TReadingVeil*>();
    QVERIFY(veil);
    QVERIFY(!veil->isVisible());

    Frozen frozen(*m_mount);
    QVERIFY(frozen.frozen());
    QTest::mouseClick(window->SpeedButton3, Qt::LeftButton); // "7 Tage"
    QVERIFY(window->listingPending());
    // The text before stays, under a veil that says what is read.
    QVERIFY(QTest::qWaitFor([&] { return veil->isVisible(); }, 60000));
    QCOMPARE(veil->note(), QStringLiteral("Wird gelesen …\n%1/ticket.ini").arg(m_mounted));
    QVERIFY(ranWhilePending([&] { return window->listingPending(); }));
    QCOMPARE(window->Protokoll->toPlainText(), before);

    // Further periods meanwhile start no second read of the store that hangs.
    const int reads = Background::running(Background::AtExit::Abandon);
    QCOMPARE(reads, 1);
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton); // "Gestern"
    QTest::mouseClick(window->SpeedButton2, Qt::LeftButton); // "Heute"
    window->von->setDate(QDate(2024, 2, 1));
    QTest::mouseClick(window->SpeedButton3, Qt::LeftButton); // "7 Tage" again, the last
    QVERIFY(ranWhilePending([&] { return window->listingPending(); }));
    QCOMPARE(Background::running(Background::AtExit::Abandon), reads);
    QCOMPARE(window->Protokoll->toPlainText(), before);

    // Back again: the listing of the last period, from the file.
    frozen.thaw();
    QVERIFY(waitForText(*window));
    QCOMPARE(window->von->date(), QDate(2024, 3, 1));
    QCOMPARE(window->Protokoll->toPlainText(),
             listing({QStringLiteral("  07.03.2024: 12"), QStringLiteral("  08.03.2024: 57")}));
    QVERIFY(!veil->isVisible());
    QVERIFY(f->messages.isEmpty());
}

void TestOstrimMount::rawLogWhileTheLogHangs() {
    const auto window = loggedIn();
    QVERIFY(!window->endRequested());
    const QString before = window->Protokoll->toPlainText();
    const auto* veil = window->findChild<TReadingVeil*>();
    QVERIFY(veil);

    Frozen frozen(*m_mount);
    QVERIFY(frozen.frozen());
    QTest::mouseClick(window->BitBtn1, Qt::LeftButton); // "Protokoll"
    QVERIFY(window->logPending());
    QVERIFY(QTest::qWaitFor([&] { return veil->isVisible(); }, 60000));
    QCOMPARE(veil->note(), QStringLiteral("Wird gelesen …\n%1/data.sys").arg(m_mounted));
    QVERIFY(ranWhilePending([&] { return window->logPending(); }));
    QCOMPARE(window->Protokoll->toPlainText(), before);
    // A second click meanwhile starts no second read.
    QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
    QVERIFY(ranWhilePending([&] { return window->logPending(); }));
    QCOMPARE(Background::running(Background::AtExit::Abandon), 1);

    frozen.thaw();
    QVERIFY(waitForText(*window));
    QCOMPARE(window->Protokoll->toPlainText(), QString::fromLatin1(Log).remove(QLatin1Char('\r')).chopped(1));
    QVERIFY(!veil->isVisible());
    QVERIFY(f->messages.isEmpty());
}

void TestOstrimMount::overviewWhileTheStationHangs() {
    const auto window = loggedIn();
    QVERIFY(!window->endRequested());

    Frozen frozen(*m_mount);
    QVERIFY(frozen.frozen());
    QTest::mouseClick(window->btuebersicht, Qt::LeftButton);
    TOverview* overview = window->overview();
    QVERIFY(overview && overview->isVisible());
    QSignalSpy shown(overview, &TOverview::figuresShown);
    // The list of counters in ticket.ini is read on a worker too.
    QVERIFY(window->core()->stationsPending());
    QCOMPARE(overview->state->text(), QStringLiteral("Wird berechnet …"));
    QVERIFY(ranWhilePending([&] { return overview->pending() && shown.isEmpty(); }));
    // Silent past the limit: the station is not reached, and says why.
    QVERIFY(shown.wait(60000) || !shown.isEmpty());
    QVERIFY(!overview->figures().reached);
    QCOMPARE(overview->figures().reason, QStringLiteral("keine Antwort nach 2 s"));
    QVERIFY(window->core()->stationsPending());

    // A further period while the list still hangs: counted with the counters
    // known, and said there and then (the station has been silent past the
    // limit already), not after waiting for the list a second time.
    const QDate first = window->von->date().addDays(-1);
    QCOMPARE(first, QDate(2024, 3, 7));
    shown.clear();
    window->von->setDate(first);
    QCOMPARE(shown.size(), 1);
    QVERIFY(!overview->figures().reached);
    QCOMPARE(overview->figures().reason, QStringLiteral("keine Antwort nach 2 s"));
    QVERIFY(window->core()->stationsPending());

    // Back again: the station's figures follow by themselves.
    frozen.thaw();
    QVERIFY(QTest::qWaitFor([&] { return overview->figures().reached && !overview->pending(); }, 60000));
    QCOMPARE(overview->figures().days.first, first);
    QCOMPARE(overview->figures().totals.total, qint64(12 + 57));
    QVERIFY(QTest::qWaitFor([&] { return !window->core()->stationsPending(); }, 60000));
    QVERIFY(f->errors().isEmpty());
}

QTEST_MAIN(TestOstrimMount)
#include "tst_ostrim_mount.moc"
