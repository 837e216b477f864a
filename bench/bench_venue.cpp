// Ostrim's overview over the counters of a venue: 4 counters, each with a
// 20-year ticket.ini and a data.sys of 500,000 lines, the own station and
// three folders listed in [Stationen]. The time until the figures of all of
// them over the whole period are shown at the first look (a new window),
// and at a change of the period after it (only what changed is read), each
// next to reading and parsing all their files once (each store's listing and
// each log's ReadAll, one after the other), timed back to back. Then one
// counter's folder over a slow link (sshfs through a relay of 2 MB/s): when
// the others are shown, when its figures follow, what a period change after
// that costs, and a look after Kalvo added 50 lines to its log; and the same folder on a mount whose far side
// stops answering: the others are shown once its time limit has passed.
#include "BenchSupport.h"
#include "IssueLog.h"
#include "Overview.h"
#include "PeriodReport.h"
#include "PrintGate.h"
#include "SshfsMount.h"
#include "TicketStore.h"
#include "UiFonts.h"
#include "VenueCount.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdio>

namespace {
void writeCounter(const QString& folder, const QDate& lastDay) {
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/ticket.ini"), generatedTicketIni(lastDay, 7300));
    QByteArray log;
    int lines = 0;
    for (QDate day = lastDay.addDays(-3649); lines < 500000; day = day.addDays(1)) {
        const QByteArray key = RegionalDate(day).toLocal8Bit();
        for (int number = 1; number <= 137 && lines < 500000; ++number, ++lines)
            log += key + ' ' + QByteArray::number(17 + number % 6) + ":05:09 " + QByteArray::number(number) +
                   "\r\n";
    }
    writeFile(folder + QStringLiteral("/data.sys"), log);
}

double timeUntilShown(TOverview& overview, const QDate& first, const QDate& last) {
    QSignalSpy shown(&overview, &TOverview::figuresShown);
    return microsOf([&] {
        overview.showPeriod(first, last);
        shown.wait(600000);
    });
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    InstallFontSubstitutes();
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/bench-XXXXXX"));
    const QDate lastDay = QDate::currentDate().addDays(-1);
    const QDate firstDay = lastDay.addDays(-7299);
    QStringList folders;
    for (const char* name : {"eigene", "theke-1", "theke-2", "theke-3"}) {
        folders.append(dir.filePath(QLatin1String(name)));
        writeCounter(folders.last(), lastDay);
    }
    QByteArray list = "[Stationen]\r\n";
    for (int i = 1; i < 4; ++i)
        list += "Theke " + QByteArray::number(i) + '=' + QFile::encodeName(folders[i]) + "\r\n";
    writeFile(folders[0] + QStringLiteral("/ticket.ini"),
              list + generatedTicketIni(lastDay, 7300)); // the list first, then the days

    const auto readAll = [&] {
        for (const QString& folder : std::as_const(folders)) {
            const TTicketStore store(folder + QStringLiteral("/ticket.ini"));
            TPeriodReport::Build(store, firstDay, lastDay);
            TIssueLog(folder + QStringLiteral("/data.sys")).ReadAll();
        }
    };
    TPrintGate gate;
    const QString ownIni = folders[0] + QStringLiteral("/ticket.ini");
    const QString ownLog = folders[0] + QStringLiteral("/data.sys");
    // The first look: a new window, which has read nothing yet.
    std::vector<double> firstRatios;
    std::vector<double> firstShows;
    std::vector<double> reads;
    for (int run = 0; run < 3; ++run) {
        TOverview fresh(ownIni, ownLog, &gate);
        fresh.show();
        const double read = microsOf(readAll);
        const double shown = timeUntilShown(fresh, firstDay, lastDay);
        reads.push_back(read);
        firstShows.push_back(shown);
        firstRatios.push_back(shown / read);
    }
    // Changes of the period after it.
    TOverview overview(ownIni, ownLog, &gate);
    overview.show();
    timeUntilShown(overview, firstDay, lastDay);
    std::vector<double> shows;
    std::vector<double> ratios;
    for (int run = 0; run < 5; ++run) {
        const double read = microsOf(readAll);
        const double shown = timeUntilShown(overview, firstDay.addDays(run % 2 + 1), lastDay);
        reads.push_back(read);
        shows.push_back(shown);
        ratios.push_back(shown / read);
    }
    if (overview.figures().counters.size() != 4) {
        std::printf("the overview did not show 4 counters\n");
        return 1;
    }
    std::printf("4 counters, each 7300 days and 500,000 log lines\n");
    std::printf("read and parse of all their files:    %8.1f ms\n", median(reads) / 1000);
    std::printf("first look, median:                   %8.1f ms, ratio %.2f (goal <= 1.5)\n",
                median(firstShows) / 1000, median(firstRatios));
    std::printf("period change after it, median:       %8.1f ms, ratio %.3f (goal <= 0.1)\n",
                median(shows) / 1000, median(ratios));
    // Kalvo issues at every counter meanwhile: each look proves what was
    // kept of every log and reads what was appended.
    std::vector<double> grownShows;
    for (int run = 0; run < 5; ++run) {
        for (const QString& folder : std::as_const(folders))
            appendFile(folder + QStringLiteral("/data.sys"), issuedLines(lastDay, 50));
        grownShows.push_back(timeUntilShown(overview, firstDay.addDays(run % 2 + 1), lastDay));
    }
    std::printf("a look after 50 lines added to each log: %6.1f ms (median)\n", median(grownShows) / 1000);

    // One counter's folder over a slow link, its log as it stands between
    // two tickets (last written seconds ago).
    QTest::qWait(3000);
    {
        const QString slowPoint = dir.filePath(QStringLiteral("mnt/theke-3-langsam"));
        constexpr qint64 rate = 2 * 1000 * 1000;
        SshfsMount slow(folders[3], slowPoint, {rate, true});
        if (!slow.ready()) {
            std::printf("no network mount here (%s): the slow link is not measured\n",
                        qPrintable(slow.problem()));
        } else {
            QByteArray slowList = list;
            slowList.replace(QFile::encodeName(folders[3]), QFile::encodeName(slowPoint));
            writeFile(ownIni, slowList + generatedTicketIni(lastDay, 7300));
            TOverview look(ownIni, ownLog, &gate);
            look.show();
            QSignalSpy shown(&look, &TOverview::figuresShown);
            QElapsedTimer clock;
            clock.start();
            const qint64 before = slow.bytesPassed();
            look.showPeriod(firstDay, lastDay);
            shown.wait(600000);
            const double othersShown = double(clock.nsecsElapsed()) / 1e6;
            const bool wasReading = look.stillReading();
            while (look.stillReading() && shown.wait(600000)) {
            }
            const double allShown = double(clock.nsecsElapsed()) / 1e6;
            const qint64 firstBytes = slow.bytesPassed() - before;
            std::printf("one counter over %.1f MB/s (log %.1f MB):\n", double(rate) / 1e6,
                        double(QFileInfo(folders[3] + QStringLiteral("/data.sys")).size()) / 1e6);
            std::printf("  the others shown after               %8.1f ms%s\n", othersShown,
                        wasReading ? ", that counter as being read" : " [not shown as being read!]");
            std::printf("  its figures followed after           %8.1f ms (%.1f MB over the link)\n", allShown,
                        double(firstBytes) / 1e6);
            // Until that counter's figures are in, and what passed the link.
            const auto lookUntilIn = [&](const char* what, const QDate& from) {
                const qint64 mark = slow.bytesPassed();
                QElapsedTimer until;
                until.start();
                look.showPeriod(from, lastDay);
                shown.wait(600000);
                while (look.stillReading() && shown.wait(600000)) {
                }
                std::printf("  %-36s %8.1f ms (%.1f KB over the link)\n", what,
                            double(until.nsecsElapsed()) / 1e6, double(slow.bytesPassed() - mark) / 1e3);
            };
            lookUntilIn("a period change after that", firstDay.addDays(1));
            // Kalvo issues at that counter meanwhile.
            appendFile(folders[3] + QStringLiteral("/data.sys"), issuedLines(lastDay, 50));
            lookUntilIn("a look after 50 lines were added", firstDay);
            lookUntilIn("the next look", firstDay.addDays(1));
            // Once the log's time is older than the mount's resolution of it
            // at the look before.
            QTest::qWait(3000);
            lookUntilIn("a look at the unchanged log later", firstDay);
            lookUntilIn("the next look", firstDay.addDays(1));
        }
        writeFile(ownIni, list + generatedTicketIni(lastDay, 7300));
    }

    // One counter's folder on a network mount that stops answering.
    const QString mountPoint = dir.filePath(QStringLiteral("mnt/theke-3"));
    SshfsMount mount(folders[3], mountPoint);
    if (!mount.ready()) {
        std::printf("no network mount here (%s): the hung counter is not measured\n",
                    qPrintable(mount.problem()));
        return 0;
    }
    list.replace(QFile::encodeName(folders[3]), QFile::encodeName(mountPoint));
    writeFile(folders[0] + QStringLiteral("/ticket.ini"), list + generatedTicketIni(lastDay, 7300));
    timeUntilShown(overview, firstDay, lastDay); // read once while it answers
    mount.freeze();
    const double hung = timeUntilShown(overview, firstDay, lastDay);
    const bool markedUnreached = !overview.figures().counters.back().reached;
    mount.thaw();
    std::printf("one counter hung: the others shown in  %8.1f ms (limit %d ms + %.1f ms = %.1f ms)%s\n",
                hung / 1000, TVenueCount::limitMs(), median(shows) / 1000,
                TVenueCount::limitMs() + median(shows) / 1000,
                markedUnreached ? "" : " [not marked unreached!]");
    return 0;
}
