/*
 * Checks how two paths are put together: the ini path from a folder named in an environment
 * variable, or else from the user's generic data location, and the log path from the folder of the
 * program. The environment belongs to the whole process, so cleanup(), which QtTest runs after
 * each data row, keeps one case from leaking into the next.
 */
#include "StationPaths.h"

#include <QStandardPaths>
#include <QTest>

#include <cstdlib>

class TestStationPaths : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void iniPathFromWindir_data();
    void iniPathFromWindir();
    void iniPathWithoutWindir();
    void logPath_data();
    void logPath();
};

void TestStationPaths::cleanup() {
    // Names of variables are case-sensitive on Unix, so clearing one spelling leaves the other
    // three as they were.
    for (const char* name : {"Windir", "WINDIR", "windir", "WinDir"})
        unsetenv(name);
}

void TestStationPaths::iniPathFromWindir_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("Windir") << QByteArray("Windir");
    QTest::newRow("WINDIR") << QByteArray("WINDIR");
    QTest::newRow("windir") << QByteArray("windir");
    QTest::newRow("WinDir") << QByteArray("WinDir");
}

void TestStationPaths::iniPathFromWindir() {
    QFETCH(QByteArray, name);
    setenv(name.constData(), "/srv/counter", 1);
    QCOMPARE(TStationPaths::IniPath(), QStringLiteral("/srv/counter/ticket.ini"));
}

void TestStationPaths::iniPathWithoutWindir() {
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/garderobe/ticket.ini");
    // Holds only while none of the spellings is set; cleanup() has removed those of the rows
    // before.
    QCOMPARE(TStationPaths::IniPath(), expected);
    // Set but empty counts as not set.
    setenv("Windir", "", 1);
    QCOMPARE(TStationPaths::IniPath(), expected);
    QVERIFY(!TStationPaths::IniPath().startsWith(QStringLiteral("/ticket.ini")));
}

void TestStationPaths::logPath_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("log");
    QTest::newRow("installed") << QStringLiteral("/opt/garderobe/kalvo")
                               << QStringLiteral("/opt/garderobe/data.sys");
    QTest::newRow("root") << QStringLiteral("/kalvo") << QStringLiteral("/data.sys");
    // No slash, no folder: the log name stays relative instead of landing in the root as in the
    // row above.
    QTest::newRow("no folder") << QStringLiteral("kalvo") << QStringLiteral("data.sys");
}

void TestStationPaths::logPath() {
    QFETCH(QString, program);
    QFETCH(QString, log);
    QCOMPARE(TStationPaths::LogPath(program), log);
}

QTEST_GUILESS_MAIN(TestStationPaths)
#include "tst_stationpaths.moc"
