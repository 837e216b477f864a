// The clock helper, the one program that may set the clock: what it takes and
// what it refuses. Every run here is without the right to set the clock, so
// that not even a helper that checked nothing could move the machine's clock.
#include "HelperCopy.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>

namespace {
// The helper as built, without the right that scripts/kalvo.sh gives it.
QString g_helper;

// The -1 stands for a helper that did not start, did not finish in time or crashed. It matches no
// expected exit code, so such a run fails the test.
struct Run {
    int exitCode = -1;
    QByteArray output;
};

// setpriv replaces itself with the helper, so the exit code and output are the helper's own.
// Taking sys_time out of the bounding set also keeps a right attached to the program file from
// granting it again.
Run runWithoutTheRight(const QStringList& arguments) {
    QProcess helper;
    // Only standard output is compared; anything on standard error stays out of it.
    helper.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList command{QStringLiteral("--inh-caps=-sys_time"), QStringLiteral("--bounding-set=-sys_time"),
                        g_helper};
    command << arguments;
    helper.start(QStandardPaths::findExecutable(QStringLiteral("setpriv")), command);
    if (!helper.waitForFinished(60000) || helper.exitStatus() != QProcess::NormalExit)
        return {};
    return {helper.exitCode(), helper.readAllStandardOutput().trimmed()};
}
} // namespace

class TestSetClock : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

private Q_SLOTS:
    void initTestCase();
    void refusesArguments_data();
    void refusesArguments();
    void validArgumentsReachTheCall_data();
    void validArgumentsReachTheCall();
    void linksNoQt();
};

// A skip or failure here keeps all the tests from running, so none starts without setpriv or
// without the copied helper.
void TestSetClock::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv is missing (util-linux)");
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QVERIFY(status.readAll().contains("CapBnd:"));
    // The copy lives in m_folder, which the test object owns, so the path stays valid for all the
    // tests.
    g_helper = CopyWithoutFileRights(QStringLiteral(SETCLOCK_PATH), m_folder);
    QVERIFY(!g_helper.isEmpty());
}

// The rows go from a wrong number of arguments over wrong spelling to well-formed values out of
// range. Each must be refused in the same way.
void TestSetClock::refusesArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList();
    QTest::newRow("date only") << QStringList{QStringLiteral("2024-03-08")};
    QTest::newRow("one more") << QStringList{QStringLiteral("2024-03-08"), QStringLiteral("10:15"),
                                             QStringLiteral("00")};
    QTest::newRow("German date") << QStringList{QStringLiteral("08.03.2024"), QStringLiteral("10:15")};
    QTest::newRow("month without zero") << QStringList{QStringLiteral("2024-3-08"), QStringLiteral("10:15")};
    QTest::newRow("hour without zero") << QStringList{QStringLiteral("2024-03-08"), QStringLiteral("9:15")};
    QTest::newRow("with seconds") << QStringList{QStringLiteral("2024-03-08"), QStringLiteral("10:15:00")};
    QTest::newRow("letters") << QStringList{QStringLiteral("2024-O3-08"), QStringLiteral("10:15")};
    QTest::newRow("sign") << QStringList{QStringLiteral("2024-03-08"), QStringLiteral("+1:15")};
    QTest::newRow("blank") << QStringList{QStringLiteral("2024-03-08 "), QStringLiteral("10:15")};
    QTest::newRow("empty") << QStringList{QString(), QString()};
    QTest::newRow("month 13") << QStringList{QStringLiteral("2024-13-01"), QStringLiteral("10:15")};
    QTest::newRow("month 0") << QStringList{QStringLiteral("2024-00-10"), QStringLiteral("10:15")};
    QTest::newRow("day 0") << QStringList{QStringLiteral("2024-03-00"), QStringLiteral("10:15")};
    QTest::newRow("31 April") << QStringList{QStringLiteral("2024-04-31"), QStringLiteral("10:15")};
    // 2023 is not divisible by 4, so its February ends on the 28th.
    QTest::newRow("29 February of 2023")
        << QStringList{QStringLiteral("2023-02-29"), QStringLiteral("10:15")};
    // 2100 is divisible by 100 but not by 400, hence no leap year; it also lies beyond the last
    // accepted year, 2099.
    QTest::newRow("29 February of 2100")
        << QStringList{QStringLiteral("2100-02-29"), QStringLiteral("10:15")};
    QTest::newRow("hour 24") << QStringList{QStringLiteral("2024-03-08"), QStringLiteral("24:00")};
    QTest::newRow("minute 60") << QStringList{QStringLiteral("2024-03-08"), QStringLiteral("10:60")};
    // This row and the next lie one minute outside the accepted range on either side. The first
    // and last accepted minutes are rows of validArgumentsReachTheCall_data().
    QTest::newRow("year 1999") << QStringList{QStringLiteral("1999-12-31"), QStringLiteral("23:59")};
    QTest::newRow("year 2100") << QStringList{QStringLiteral("2100-01-01"), QStringLiteral("00:00")};
    QTest::newRow("an option") << QStringList{QStringLiteral("--help"), QStringLiteral("10:15")};
}

void TestSetClock::refusesArguments() {
    QFETCH(QStringList, arguments);
    const Run run = runWithoutTheRight(arguments);
    // Exit code 1 also comes back for valid arguments that the system turns down, so only the
    // printed error number tells the two cases apart.
    QCOMPARE(run.exitCode, 1);
    // Refused before any call: the code of an invalid argument, not "not permitted".
    QCOMPARE(run.output, QByteArray::number(EINVAL));
}

void TestSetClock::validArgumentsReachTheCall_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::newRow("an evening") << "2024-03-08"
                                << "10:15";
    QTest::newRow("23:59") << "2024-03-08"
                           << "23:59";
    QTest::newRow("midnight") << "2024-03-09"
                              << "00:00";
    QTest::newRow("29 February of a leap year") << "2024-02-29"
                                                << "12:00";
    QTest::newRow("first year") << "2000-01-01"
                                << "00:00";
    QTest::newRow("last day") << "2099-12-31"
                              << "23:59";
}

// EPERM shows that the arguments passed every check: a refused argument would have printed EINVAL.
// This way acceptance is tested while the clock stays as it is.
void TestSetClock::validArgumentsReachTheCall() {
    QFETCH(QString, date);
    QFETCH(QString, time);
    // Taken, and so handed to the system, which refuses for want of the right.
    const Run run = runWithoutTheRight({date, time});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.output, QByteArray::number(EPERM));
}

void TestSetClock::linksNoQt() {
    // What a program with a right loads is what its account can change
    // least: the C library, nothing of Qt and its plugins.
    const QString readelf = QStandardPaths::findExecutable(QStringLiteral("readelf"));
    if (readelf.isEmpty())
        QSKIP("readelf is missing (binutils)");
    QProcess process;
    // Reads the helper as built, not the copy, and lists its dynamic section without running it.
    process.start(readelf, {QStringLiteral("--dynamic"), QStringLiteral(SETCLOCK_PATH)});
    QVERIFY(process.waitForFinished(60000));
    const QByteArray dynamic = process.readAllStandardOutput();
    // Output that is empty or not understood would pass the two checks below, so at least one
    // needed library must be listed first.
    QVERIFY(dynamic.contains("(NEEDED)"));
    QVERIFY2(!dynamic.contains("libQt"), dynamic.constData());
    // Either entry would add folders to the loader's search for libraries. Both names are tested
    // because RUNPATH does not contain RPATH.
    QVERIFY2(!dynamic.contains("RPATH") && !dynamic.contains("RUNPATH"), dynamic.constData());
}

QTEST_GUILESS_MAIN(TestSetClock)
#include "tst_setclock.moc"
