// The counters of a venue evaluated together: the list in [Stationen], each
// counter's folder read (or not reached, with the reason), the figures of all
// of them and their CSV against a count of their own.
#include "CounterFiles.h"
#include "DurableFile.h"
#include "PeriodCsv.h"
#include "PeriodOverview.h"
#include "RegionalDate.h"
#include "StationCalendar.h"
#include "Stations.h"
#include "TestFiles.h"
#include "childprocess.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <sys/stat.h>

namespace {
// A counter's folder with its ticket.ini and data.sys, as Kalvo leaves them.
struct CounterFolder {
    // Has to exist before write(), which makes the two files but not their folder.
    QString folder;
    // A day without tickets has no key here and no section in the store; value() then gives 0, the
    // figure expected for it.
    QMap<QDate, qint32> counts;
    QMap<QDate, QList<int>> hours; // the hour of each ticket of a day

    // Both files come from the two maps, so a test can count from the maps and compare with what
    // was read back. The sections run in order of date, as QMap sorts its keys; the hours of a day
    // stay in the order they were drawn, so the log's times can go backwards within a day.
    void write() const {
        QByteArray ini = "[Ticket]\r\nTag=31.12.2024\r\nNr=1\r\n";
        QByteArray log;
        for (auto day = counts.cbegin(); day != counts.cend(); ++day) {
            ini += '[' + RegionalDate(day.key()).toLocal8Bit() +
                   "]\r\nNr=" + QByteArray::number(day.value()) + "\r\n";
            // Numbering starts anew each day: the hours 18, 16, 23 become the numbers 1, 2, 3 at
            // 18:05:09, 16:05:09 and 23:05:09.
            int number = 0;
            for (const int hour : hours.value(day.key()))
                log += StationCalendar().stamp(QDateTime(day.key(), QTime(hour, 5, 9))) + ' ' +
                       QByteArray::number(++number) + "\r\n";
        }
        writeBytes(folder + QStringLiteral("/ticket.ini"), ini);
        writeBytes(folder + QStringLiteral("/data.sys"), log);
    }
};

// The same seed gives the same counter, so a failure can be repeated. Nothing is written yet; that
// takes a call of write().
CounterFolder randomCounter(const QString& folder, quint32 seed) {
    QRandomGenerator random(seed);
    CounterFolder counter{folder, {}, {}};
    // The days reach past 1 to 10 March, the period the tests ask for, on both sides, so tickets
    // outside it are there to be left out. About one day in four is skipped, and 29 February is
    // among the candidates.
    for (QDate day(2024, 2, 20); day <= QDate(2024, 3, 12); day = day.addDays(1)) {
        if (random.bounded(4) == 0)
            continue;
        // The upper bound is exclusive: 1 to 39 tickets, at hours 16 to 23. One hour is added per
        // ticket, so the store's number of a day and its lines in the log agree.
        const int tickets = int(random.bounded(1, 40));
        counter.counts.insert(day, tickets);
        for (int i = 0; i < tickets; ++i)
            counter.hours[day].append(int(random.bounded(16, 24)));
    }
    return counter;
}

// Gives the path alone; a test that writes there has to make the folder "own" first.
QString ownIni(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("own/ticket.ini"));
}
} // namespace

class TestStations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before the other tests. The stores here carry dates such as 31.12.2024, and setlocale()
    // returns null where the German locale is not installed; the check then fails and QtTest
    // leaves out the tests that follow.
    void initTestCase() { QVERIFY(std::setlocale(LC_TIME, "de_DE.UTF-8")); }
    void listInTheStore();
    void withoutTheSectionOneStation();
    void csvAgainstACountOfItsOwn();
    void counterNotReached_data();
    void counterNotReached();
    void storeReplacedWhileRead();
    void ownStationWithoutStoreCountsZero();
    void listAsAPersonWritesIt_data();
    void listAsAPersonWritesIt();
    void keptFilesFollowTheFiles();
};

void TestStations::listInTheStore() {
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("own"))));
    // Six lines in the section, two counters from them. The spaces around the first "=" and the
    // slash after theke-west have to go, the comment and the entries lacking a name or a folder
    // give nothing, and "theke ost" yields to "Theke Ost" because case does not count. The line
    // under [Option] lies past the end of the section.
    writeBytes(ownIni(dir),
               "[Ticket]\r\nNr=3\r\n[Stationen]\r\nTheke Ost = /mnt/theke-ost\r\n; stillgelegt\r\n"
               "=/mnt/ohne-namen\r\nOhne Ordner=\r\nTheke West=/mnt/theke-west/\r\n"
               "theke ost=/mnt/doppelt\r\n[Option]\r\nlicense=1234\r\n");
    const QList<Station> stations =
        TStations::Read(ownIni(dir), dir.filePath(QStringLiteral("own/data.sys")));
    QCOMPARE(stations.size(), 3);
    // The own station comes first and keeps the two paths passed in; a listed counter gets both of
    // its paths from its folder.
    QCOMPARE(stations[0], (Station{QStringLiteral("Diese Station"), ownIni(dir),
                                   dir.filePath(QStringLiteral("own/data.sys")), true}));
    QCOMPARE(stations[1], (Station{QStringLiteral("Theke Ost"), QStringLiteral("/mnt/theke-ost/ticket.ini"),
                                   QStringLiteral("/mnt/theke-ost/data.sys"), false}));
    QCOMPARE(stations[2].name, QStringLiteral("Theke West"));
    QCOMPARE(stations[2].iniPath, QStringLiteral("/mnt/theke-west/ticket.ini"));
}

void TestStations::withoutTheSectionOneStation() {
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("own"))));
    writeBytes(ownIni(dir), "[Ticket]\r\nNr=3\r\n");
    QCOMPARE(TStations::Read(ownIni(dir), QString()).size(), 1);
    // The folder "none" is not made, so there is no store to read at all, and the own station
    // still has to be in the list.
    QCOMPARE(TStations::Read(dir.filePath(QStringLiteral("none/ticket.ini")), QString()).size(), 1);
}

void TestStations::csvAgainstACountOfItsOwn() {
    QTemporaryDir dir;
    QList<CounterFolder> counters;
    for (int i = 0; i < 3; ++i) {
        const QString folder = dir.filePath(QStringLiteral("theke-%1").arg(i));
        QVERIFY(QDir().mkpath(folder));
        // Fixed seeds make the run repeatable, and a different one per counter gives the columns
        // different figures, so that swapped columns would show.
        counters.append(randomCounter(folder, quint32(20240301 + i)));
        counters.last().write();
    }
    const QDate first(2024, 3, 1);
    const QDate last(2024, 3, 10);
    // The first counter is the own station; the others are read as folders.
    std::vector<TPeriodOverview::Counter> read;
    read.push_back(TPeriodOverview::ReadCounter({TStations::OwnName(),
                                                 counters[0].folder + QStringLiteral("/ticket.ini"),
                                                 counters[0].folder + QStringLiteral("/data.sys"), true},
                                                first, last));
    for (int i = 1; i < 3; ++i)
        read.push_back(TPeriodOverview::ReadCounter({QStringLiteral("Theke %1").arg(i),
                                                     counters[i].folder + QStringLiteral("/ticket.ini"),
                                                     counters[i].folder + QStringLiteral("/data.sys"), false},
                                                    first, last));
    // The counters read are handed over here. What follows takes its expected numbers from the
    // maps in counters, not from anything the code under test returned.
    const TPeriodOverview::Figures figures = TPeriodOverview::Combine(std::move(read), first, last);

    // The expected file, counted from the counters as written.
    QByteArray expected = "\xEF\xBB\xBF"
                          "Datum;\"Diese Station\";\"Theke 1\";\"Theke 2\";\"Summe\"\r\n";
    qint64 sums[3] = {0, 0, 0};
    // Each day of the period gets a row, also one without tickets. Counts of 5, 0 and 12 make
    // ";5;0;12;17" after the date, and the same numbers are added to the sums of the columns for
    // the last row.
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        qint64 sum = 0;
        expected += RegionalDate(day).toUtf8();
        for (int i = 0; i < 3; ++i) {
            const qint32 count = counters[i].counts.value(day);
            expected += ';' + QByteArray::number(count);
            sum += count;
            sums[i] += count;
        }
        expected += ';' + QByteArray::number(sum) + "\r\n";
    }
    expected += "Summe;" + QByteArray::number(sums[0]) + ';' + QByteArray::number(sums[1]) + ';' +
                QByteArray::number(sums[2]) + ';' + QByteArray::number(sums[0] + sums[1] + sums[2]) + "\r\n";
    expected += "\r\nStunde;\"Diese Station\";\"Theke 1\";\"Theke 2\";\"Summe\"\r\n";
    // All 24 hours are listed although randomCounter() draws 16 to 23 only, so the rows 0 to 15
    // end in ";0;0;0;0".
    for (int hour = 0; hour < 24; ++hour) {
        qint64 sum = 0;
        expected += QByteArray::number(hour);
        for (int i = 0; i < 3; ++i) {
            qint64 arrivals = 0;
            // The log holds days outside the period too; just those from first to last may count
            // towards the hour.
            for (QDate day = first; day <= last; day = day.addDays(1))
                arrivals += counters[i].hours.value(day).count(hour);
            expected += ';' + QByteArray::number(arrivals);
            sum += arrivals;
        }
        expected += ';' + QByteArray::number(sum) + "\r\n";
    }
    // Compared byte by byte, so the mark at the start, the quotes, the line ends and the blank
    // line between the two tables are part of the contract.
    QCOMPARE(TPeriodOverview::Csv(figures), expected);
    QCOMPARE(figures.totals.total, sums[0] + sums[1] + sums[2]);
    QCOMPARE(figures.counters.size(), size_t(3));
    // Each bar has a part per counter, and the parts make the bar.
    for (const TPeriodOverview::Bar& bar : figures.bars) {
        QCOMPARE(bar.parts.size(), size_t(3));
        // The parts have to add up to the bar's own count; a counter left out of a bar, or counted
        // twice in it, would break the sum.
        QCOMPARE(bar.parts[0] + bar.parts[1] + bar.parts[2], bar.count);
    }
}

void TestStations::counterNotReached_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // The %1 of a reason stands for the counter's folder and is filled in by the test, as the
    // temporary folder is known only then.
    QTest::newRow("folder missing") << "missing"
                                    << "%1: Datei oder Ordner nicht vorhanden";
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain open
    // could hang instead of giving a reason.
    QTest::newRow("a FIFO at ticket.ini")
        << "fifo"
        << "%1/ticket.ini ist keine gewöhnliche Datei und wird nicht geöffnet";
    QTest::newRow("a folder at ticket.ini")
        << "folder"
        << "%1/ticket.ini ist keine gewöhnliche Datei und wird nicht geöffnet";
    // No counter without tickets: a mount point whose mount failed, or the
    // wrong folder.
    QTest::newRow("an empty folder")
        << "empty"
        << "der Ordner %1 ist leer – vermutlich ist das Netzlaufwerk nicht eingebunden";
    QTest::newRow("a folder without ticket.ini")
        << "log only"
        << "im Ordner %1 liegt keine ticket.ini – vermutlich ist es nicht der Ordner einer Station";
}

void TestStations::counterNotReached() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("gut"));
    const QString bad = dir.filePath(QStringLiteral("schlecht"));
    QVERIFY(QDir().mkpath(good));
    CounterFolder counter = randomCounter(good, 7);
    counter.write();
    if (kind != QLatin1String("missing"))
        QVERIFY(QDir().mkpath(bad));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(bad + QStringLiteral("/ticket.ini")).constData(), 0644), 0);
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(bad + QStringLiteral("/ticket.ini")));
    if (kind == QLatin1String("log only"))
        writeBytes(bad + QStringLiteral("/data.sys"), "08.03.2024 20:00:00 1\r\n");
    const QDate first(2024, 3, 1);
    const QDate last(2024, 3, 10);
    std::vector<TPeriodOverview::Counter> read;
    for (const QString& folder : {good, bad})
        read.push_back(TPeriodOverview::ReadCounter({QFileInfo(folder).fileName(),
                                                     folder + QStringLiteral("/ticket.ini"),
                                                     folder + QStringLiteral("/data.sys"), false},
                                                    first, last));
    QVERIFY(read[0].reached);
    QVERIFY(!read[1].reached);
    QCOMPARE(read[1].reason, reason.arg(bad));
    // The others are counted all the same.
    const TPeriodOverview::Figures figures = TPeriodOverview::Combine(std::move(read), first, last);
    qint64 expected = 0;
    for (auto day = counter.counts.cbegin(); day != counter.counts.cend(); ++day)
        expected += day.key() >= first && day.key() <= last ? day.value() : 0;
    QCOMPARE(figures.totals.total, expected);
    QVERIFY(TPeriodOverview::Csv(figures).startsWith(
        "\xEF\xBB\xBF"
        "Datum;\"gut\";\"schlecht (nicht erreichbar)\";\"Summe\"\r\n"));
}

void TestStations::storeReplacedWhileRead() {
    // Kalvo replaces its ticket.ini by renaming a new file over it, as fast
    // as a writer can: every read sees one version whole, never half of two.
    QTemporaryDir dir;
    const QString store = dir.filePath(QStringLiteral("ticket.ini"));
    // Declared after dir and so destroyed before it: when a check fails and returns early,
    // QProcess ends the writer before the folder is removed.
    QProcess writer;
    writer.start(QStringLiteral(STORETOOL_PATH), {QStringLiteral("storm"), store});
    QVERIFY(writer.waitForStarted());
    // Waits for the writer's first line, up to a minute for each piece of output. Reading earlier
    // could find no store yet, and the counter would count as not reached.
    while (!writer.canReadLine())
        QVERIFY(writer.waitForReadyRead(60000));
    QCOMPARE(writer.readLine().trimmed(), QByteArray("written"));
    const Station station{QStringLiteral("Theke"), store, dir.filePath(QStringLiteral("data.sys")), false};
    QSet<qint32> versions;
    for (int read = 0; read < 300; ++read) {
        // A leap year, so 366 days are compared in each of the 300 reads.
        const TPeriodOverview::Counter counter =
            TPeriodOverview::ReadCounter(station, QDate(2024, 1, 1), QDate(2024, 12, 31));
        QVERIFY(counter.reached);
        // A version is known by the one number it gives for each day. Counts such as 12, 12, 13
        // would mean that parts of two versions were read, so the first day sets what the others
        // must equal.
        const qint32 version = counter.days.counts.front();
        // A day missing from the store would count 0; this keeps a store read as empty from
        // passing as a version of its own.
        QVERIFY(version > 0);
        for (const qint32 count : counter.days.counts)
            QCOMPARE(count, version);
        versions.insert(version);
    }
    // The writer is stopped rather than left to end by itself, and waited for, so that it is gone
    // before the folder is cleaned up.
    writer.kill();
    writer.waitForFinished();
    // The writer did replace it under the reads.
    QVERIFY2(versions.size() > 1, qPrintable(QString::number(versions.size())));
}

void TestStations::ownStationWithoutStoreCountsZero() {
    // Before its first ticket the own station has no store: no tickets, no
    // fault.
    QTemporaryDir dir;
    // The last field of the station, true, decides here: for a listed counter the same empty
    // folder is a reason not to be reached, as counterNotReached() checks.
    const TPeriodOverview::Counter counter =
        TPeriodOverview::ReadCounter({TStations::OwnName(), dir.filePath(QStringLiteral("ticket.ini")),
                                      dir.filePath(QStringLiteral("data.sys")), true},
                                     QDate(2024, 3, 1), QDate(2024, 3, 10));
    QVERIFY(counter.reached);
    QCOMPARE(counter.totals.total, 0);
    // Both ends of the period count, and its days are there even without a store.
    QCOMPARE(counter.days.size(), 10);
}

void TestStations::listAsAPersonWritesIt_data() {
    // "%root" is a temporary folder, the own ticket.ini lies in %root/own.
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("folders"); // of the counters after the own one
    QTest::addColumn<QStringList>("notes");
    // Starting from %root/own, "../theke-ost" leads to %root/theke-ost, "west/" to %root/own/west
    // and "./../süd/./" to %root/süd.
    QTest::newRow("relative folders, from the folder of the ticket.ini")
        << QStringLiteral("Ost=../theke-ost\r\nWest=west/\r\nSüd=./../süd/./\r\n")
        << QStringList{QStringLiteral("%root/theke-ost"), QStringLiteral("%root/own/west"),
                       QStringLiteral("%root/süd")}
        << QStringList{};
    QTest::newRow("the own folder listed")
        << QStringLiteral("Hier=.\r\nOst=/mnt/ost\r\n") << QStringList{QStringLiteral("/mnt/ost")}
        << QStringList{QStringLiteral(
               "„Hier“ ist der Ordner dieser Station (%root/own) und wird nur einmal gezählt.")};
    QTest::newRow("the own folder by its whole path")
        << QStringLiteral("Ost=/mnt/ost\r\nHier=%root/own/\r\n") << QStringList{QStringLiteral("/mnt/ost")}
        << QStringList{QStringLiteral(
               "„Hier“ ist der Ordner dieser Station (%root/own) und wird nur einmal gezählt.")};
    // Folders are compared after tidying: "/mnt/../mnt/ost/" becomes "/mnt/ost", which "Ost" has
    // already named. The first name stays and the note gives both.
    QTest::newRow("one folder under two names")
        << QStringLiteral("Ost=/mnt/ost\r\nOst neu=/mnt/../mnt/ost/\r\nWest=/mnt/west\r\n")
        << QStringList{QStringLiteral("/mnt/ost"), QStringLiteral("/mnt/west")}
        << QStringList{QStringLiteral(
               "„Ost neu“ nennt denselben Ordner wie „Ost“ (/mnt/ost); er wird nur einmal gezählt.")};
    // Here the folders differ and the names agree but for case. The note quotes the later spelling
    // and the folder of the entry that counts.
    QTest::newRow("a name twice")
        << QStringLiteral("Ost=/mnt/ost\r\nWest=/mnt/west\r\nost=/mnt/ost-alt\r\n")
        << QStringList{QStringLiteral("/mnt/ost"), QStringLiteral("/mnt/west")}
        << QStringList{QStringLiteral(
               "Der Name „ost“ steht mehrmals unter [Stationen]; gezählt wird nur der erste Eintrag "
               "(/mnt/ost).")};
    // Lines no counter comes of: each is named, with why.
    QTest::newRow("a formula pasted from a spreadsheet, no name")
        << QStringLiteral("Ost=/mnt/ost\r\n=HYPERLINK(\"file:///srv/theke3\")=/srv/theke3\r\n")
        << QStringList{QStringLiteral("/mnt/ost")}
        << QStringList{QStringLiteral("Die Zeile „=HYPERLINK(\"file:///srv/theke3\")=/srv/theke3“ unter "
                                      "[Stationen] hat keinen Namen vor dem „=“ und wird nicht gezählt.")};
    QTest::newRow("a name without a folder")
        << QStringLiteral("Theke 3=\r\nOst=/mnt/ost\r\n") << QStringList{QStringLiteral("/mnt/ost")}
        << QStringList{
               QStringLiteral("„Theke 3“ unter [Stationen] nennt keinen Ordner und wird nicht gezählt.")};
    // Three lines give no counter but just the first gives a note: a comment and a blank line are
    // left out on purpose by whoever writes the list.
    QTest::newRow("no equals sign; a comment and a blank line are no counters")
        << QStringLiteral("Theke 4 /srv/theke4\r\n; Theke 5=/srv/theke5\r\n\r\nOst=/mnt/ost\r\n")
        << QStringList{QStringLiteral("/mnt/ost")}
        << QStringList{QStringLiteral("Die Zeile „Theke 4 /srv/theke4“ unter [Stationen] ist kein Eintrag "
                                      "„Name=Ordner“ und wird nicht gezählt.")};
}

void TestStations::listAsAPersonWritesIt() {
    QFETCH(QString, section);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, notes);
    QTemporaryDir dir;
    // The temporary folder may lie behind a symbolic link. Resolving it first gives the files, the
    // expected folders and the expected notes one and the same spelling of %root.
    const QString root = QDir(dir.path()).canonicalPath();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/own")));
    const QString ini = root + QStringLiteral("/own/ticket.ini");
    writeBytes(ini, "[Ticket]\r\nNr=3\r\n[Stationen]\r\n" +
                        section.replace(QStringLiteral("%root"), root).toLocal8Bit());
    QStringList said;
    const QList<Station> stations = TStations::Read(ini, root + QStringLiteral("/own/data.sys"), &said);
    QStringList read;
    // The first station is the own one, which the expected folders leave out.
    for (const Station& station : stations.mid(1)) {
        QCOMPARE(QFileInfo(station.iniPath).fileName(), QStringLiteral("ticket.ini"));
        // The store and the log of a counter have to come from the same folder, so one of the two
        // paths is enough for the list compared below.
        QCOMPARE(QFileInfo(station.iniPath).path(), QFileInfo(station.logPath).path());
        read.append(QFileInfo(station.iniPath).path());
    }
    // Compared as lists, so the order of the entries in the section has to be kept as well.
    QCOMPARE(read, folders.replaceInStrings(QStringLiteral("%root"), root));
    QCOMPARE(said, notes.replaceInStrings(QStringLiteral("%root"), root));
    // The same list wherever Ostrim was started from.
    const QString here = QDir::currentPath();
    QDir::setCurrent(QDir::rootPath());
    const QList<Station> elsewhere = TStations::Read(ini, root + QStringLiteral("/own/data.sys"));
    // Set back before the comparison: a failing QCOMPARE returns at once and would leave the rows
    // after it in the root folder.
    QDir::setCurrent(here);
    QCOMPARE(elsewhere, stations);
}

void TestStations::keptFilesFollowTheFiles() {
    // A seeded history of a counter's files as Kalvo, a backup and a person
    // leave them (lines appended, one cut off mid-line, the store replaced,
    // the log replaced, cut short or written anew in place, lines moved to
    // another hour in place at the same size, also with lines appended
    // after it, or written anew from a copy of that), read at every step by
    // one kept TCounterFiles: its figures are those of the files as they
    // are, and what a look reads after an append is the log once and the
    // few bytes that tell it from another, never its start twice.
    const quint32 seed = qEnvironmentVariableIsSet("GARDEROBE_COUNTER_SEED")
                             ? quint32(qEnvironmentVariableIntValue("GARDEROBE_COUNTER_SEED"))
                             : QRandomGenerator::global()->generate();
    qInfo("seed %u (GARDEROBE_COUNTER_SEED)", seed);
    QRandomGenerator random(seed);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("ticket.ini"));
    const QString log = dir.filePath(QStringLiteral("data.sys"));
    QMap<QDate, qint32> counts; // the tickets of each day so far
    QMap<QDate, qint32> stored; // as the store holds them
    const auto writeStore = [&] {
        stored = counts;
        QByteArray text = "[Ticket]\r\nNr=1\r\n";
        for (auto day = counts.cbegin(); day != counts.cend(); ++day)
            text += '[' + RegionalDate(day.key()).toLocal8Bit() +
                    "]\r\nNr=" + QByteArray::number(day.value()) + "\r\n";
        QCOMPARE(DurableFile::replace(ini, text), 0);
    };
    const auto someLines = [&](int lines) {
        QByteArray bytes;
        for (int i = 0; i < lines; ++i) {
            const QDate day = QDate(2024, 2, 20).addDays(random.bounded(40));
            bytes += StationCalendar().stamp(
                         QDateTime(day, QTime(int(random.bounded(24)), int(random.bounded(60)), 7))) +
                     ' ' + QByteArray::number(random.bounded(1, 500)) + "\r\n";
            counts[day] += 1;
        }
        return bytes;
    };
    writeStore();
    QVERIFY(writeBytes(log, someLines(50)));
    TCounterFiles kept({QStringLiteral("Theke"), ini, log, false});
    kept.Refresh();
    for (int step = 0; step < 150; ++step) {
        const QByteArray before = fileBytes(log);
        qint64 appended = -1; // what an append added; -1 where the log was changed otherwise
        QString what;
        // Some lines of the log put back at another hour, its end as it
        // was (a restore from a backup): the bytes of the same size.
        const auto movedToAnotherHour = [&] {
            QByteArray changed = before;
            const qsizetype keepEnd = changed.size() - 100;
            for (qsizetype at = changed.indexOf(' '); at > 0 && at + 3 < keepEnd;
                 at = changed.indexOf('\n', at) < 0 ? -1 : changed.indexOf(' ', changed.indexOf('\n', at))) {
                if (random.bounded(3) == 0 && changed[at + 3] == ':') {
                    changed[at + 1] = '0';
                    changed[at + 2] = '5';
                }
            }
            return changed;
        };
        switch (random.bounded(11)) {
        case 0:
        case 1:
        case 2: {
            what = QStringLiteral("lines appended");
            const QByteArray lines = someLines(int(random.bounded(1, 40)));
            QVERIFY(appendBytes(log, lines));
            appended = lines.size();
            break;
        }
        case 3: {
            // Half a line: the rest follows with a later append.
            what = QStringLiteral("half a line appended");
            const QByteArray line = someLines(1);
            const qsizetype cut = qsizetype(random.bounded(1, int(line.size()) - 1));
            QVERIFY(appendBytes(log, line.left(cut)));
            appended = cut;
            break;
        }
        case 4:
            what = QStringLiteral("store replaced");
            for (auto& count : counts)
                count += qint32(random.bounded(3));
            writeStore();
            appended = 0;
            break;
        case 5:
            what = QStringLiteral("log replaced by another file");
            {
                QByteArray other = someLines(int(random.bounded(1, 200)));
                QCOMPARE(DurableFile::replace(log, other), 0);
            }
            break;
        case 6:
            what = QStringLiteral("log cut short");
            QVERIFY(QFile::resize(log, qint64(random.bounded(quint64(before.size()) + 1))));
            break;
        case 8:
            what = QStringLiteral("lines moved to another hour in place, same size");
            {
                QFile file(log);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QCOMPARE(file.write(movedToAnotherHour()), before.size());
            }
            break;
        case 9:
            // Between two looks: the rewrite, then Kalvo's next tickets.
            what = QStringLiteral("lines moved to another hour in place, then lines appended");
            {
                QFile file(log);
                QVERIFY(file.open(QIODevice::ReadWrite));
                QCOMPARE(file.write(movedToAnotherHour()), before.size());
            }
            QVERIFY(appendBytes(log, someLines(int(random.bounded(1, 60)))));
            break;
        case 10:
            // cp from a backup: emptied, then written whole, same size.
            what = QStringLiteral("emptied and written anew with lines at another hour, same size");
            {
                const QByteArray changed = movedToAnotherHour();
                QFile file(log);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                QCOMPARE(file.write(changed), before.size());
            }
            break;
        case 7:
            what = QStringLiteral("log written anew in place, longer");
            {
                QFile file(log);
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(someLines(int(before.count('\n')) + 3));
            }
            break;
        }
        const QDate first = QDate(2024, 2, 18).addDays(random.bounded(30));
        const QDate last = first.addDays(random.bounded(30));
        // Every look proves what was kept, a live look as a new period does.
        kept.Refresh();
        const TPeriodOverview::Counter counter = kept.Figures(first, last);
        const QString where = QStringLiteral("step %1 (%2), seed %3").arg(step).arg(what).arg(seed);
        QVERIFY2(counter.reached, qPrintable(where));
        // The days as the store holds them.
        for (qsizetype i = 0; i < counter.days.size(); ++i)
            QVERIFY2(counter.days.counts[size_t(i)] == stored.value(first.addDays(i)), qPrintable(where));
        // The hours as the whole log counts them now.
        const TPeriodOverview::Hours expected = TPeriodOverview::CountArrivals(fileBytes(log), first, last);
        QVERIFY2(counter.hours.has_value(), qPrintable(where));
        QVERIFY2(counter.hours->arrivals == expected.arrivals, qPrintable(where));
        QVERIFY2(counter.hours->unreadable == expected.unreadable, qPrintable(where));
        QVERIFY2(counter.hours->logFirst == expected.logFirst && counter.hours->logLast == expected.logLast,
                 qPrintable(where));
        // After an append: what was added, the part counted before once for
        // its proof, and the few bytes that tell the log from another; the
        // log is not read again from its start.
        if (appended >= 0) {
            const qint64 now = fileBytes(log).size();
            QVERIFY2(kept.lastLogBytes() <= now + 64,
                     qPrintable(QStringLiteral("%1: %2 bytes read of a log of %3 for %4 added")
                                    .arg(where)
                                    .arg(kept.lastLogBytes())
                                    .arg(now)
                                    .arg(appended)));
        }
    }
}

QTEST_GUILESS_MAIN(TestStations)
#include "tst_stations.moc"
