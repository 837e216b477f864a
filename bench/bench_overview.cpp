// Ostrim's overview on a 20-year ticket.ini and a 10-year data.sys (500,000
// lines): the time until the figures of the whole period are shown, at the
// opening and at a later change of the period, next to one full read and
// parse of both files (a listing's store and TIssueLog::ReadAll), each pair
// timed back to back.
#include "BenchSupport.h"
#include "IssueLog.h"
#include "MainAuswertung.h"
#include "OstrimBench.h"
#include "Overview.h"
#include "PeriodReport.h"
#include "TicketStore.h"

#include <QApplication>
#include <QDateEdit>
#include <QSignalSpy>
#include <QTest>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    OstrimBench bench;
    const QString iniPath = bench.iniPath;
    const QString logPath = bench.logPath;
    const QDate lastDay = QDate::currentDate().addDays(-1);
    const QDate firstDay = lastDay.addDays(-7299);
    writeFile(iniPath, generatedTicketIni(lastDay, 7300));
    {
        // 10 years, 137 lines a day.
        QByteArray log;
        for (QDate day = lastDay.addDays(-3649); day <= lastDay; day = day.addDays(1)) {
            const QByteArray key = RegionalDate(day).toLocal8Bit();
            for (int number = 1; number <= 137; ++number)
                log += key + ' ' + QByteArray::number(17 + number % 6) + ":05:09 " +
                       QByteArray::number(number) + "\r\n";
        }
        writeFile(logPath, log);
    }

    const auto shown = bench.window();
    if (!shown)
        return 1;
    Tfauswertung& window = *shown;
    window.von->setDate(firstDay);
    window.bis->setDate(lastDay);

    const auto reference = [&] {
        const TTicketStore store(iniPath);
        TPeriodReport::Build(store, firstDay, lastDay);
        TIssueLog(logPath).ReadAll();
    };
    const auto waitForFigures = [&](TOverview& overview) {
        QSignalSpy shown(&overview, &TOverview::figuresShown);
        if (overview.pending())
            shown.wait(600000);
    };
    // Opening the window on the whole period.
    const double readBoth = microsOf(reference);
    const double opening = microsOf([&] {
        QTest::mouseClick(window.btuebersicht, Qt::LeftButton);
        waitForFigures(*window.overview());
    });
    // Later changes of the period: a day less, a day more.
    std::vector<double> ratios;
    std::vector<double> changes;
    std::vector<double> references;
    for (int run = 0; run < 7; ++run) {
        const double read = microsOf(reference);
        const double change = microsOf([&] {
            window.von->setDate(firstDay.addDays(run % 2));
            waitForFigures(*window.overview());
        });
        references.push_back(read);
        changes.push_back(change);
        ratios.push_back(change / read);
    }
    // Kalvo issues meanwhile: each look proves what was kept of the log and
    // reads what was appended.
    std::vector<double> grownLooks;
    for (int run = 0; run < 7; ++run) {
        appendFile(logPath, issuedLines(lastDay, 50));
        grownLooks.push_back(microsOf([&] {
            window.von->setDate(firstDay.addDays((run + 1) % 2));
            waitForFigures(*window.overview());
        }));
    }
    QFile log(logPath);
    log.open(QIODevice::ReadOnly);
    std::printf("ticket.ini: 7300 days; data.sys: %lld lines, %.1f MB\n",
                static_cast<long long>(log.readAll().count('\n')), QFileInfo(logPath).size() / 1048576.0);
    std::printf("read and parse of both files:     %8.1f ms\n", median(references) / 1000);
    std::printf("opening, whole period:            %8.1f ms (ratio %.2f to its pair, %.2f to the median)\n",
                opening / 1000, opening / readBoth, opening / median(references));
    std::printf("change of the period, median:     %8.1f ms\n", median(changes) / 1000);
    std::printf("ratio of pairs, median:           %8.2f (goal <= 1.5)\n", median(ratios));
    std::printf("a look after 50 lines were added: %8.1f ms (median)\n", median(grownLooks) / 1000);
    return 0;
}
