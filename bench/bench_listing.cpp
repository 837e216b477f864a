// Rebuilding Ostrim's listing on a 20-year ticket.ini, next to one full read
// and parse of that file, for periods of 1 day, 8 days, 1 year and 20 years;
// the 20 years also under other regional settings.
// Each ratio is the median over pairs of runs timed back to back.
#include "BenchSupport.h"
#include "IniDocument.h"
#include "MemoryTuning.h"
#include "PeriodReport.h"
#include "TicketStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse(); // as Ostrim does
    QCoreApplication app(argc, argv);
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ticket.ini"));
    const QDate today = QDate::currentDate();
    constexpr int days = 7300;
    writeFile(path, generatedTicketIni(today.addDays(-1), days));
    // Written once through the store, as Kalvo leaves it.
    TTicketStore(path).WriteIssue(RegionalDate(today), 1);

    constexpr int runs = 51;
    const auto parse = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const IniDocument document(file.readAll());
        document.value("Ticket", "Nr");
    };
    std::printf("ticket.ini: %d day sections; one full read and parse: %.1f us (median of %d)\n", days,
                medianMicros(runs, parse), runs);
    struct Period {
        const char* name;
        int days;
    };
    for (const Period period :
         {Period{"1 day", 1}, Period{"8 days", 8}, Period{"1 year", 365}, Period{"20 years", days}}) {
        const auto listing = [&] {
            const TTicketStore store(path);
            TPeriodReport::Build(store, today.addDays(1 - period.days), today);
        };
        std::printf("listing of %-9s %10.1f us   ratio %5.2f (goal <= 2)\n", period.name,
                    medianMicros(runs, listing), medianRatio(runs, listing, parse));
    }
    // The 20 years as managers with other regional settings see them: each
    // date in their short date, with its four-digit year.
    for (const char* locale : {"en_US.UTF-8", "en_GB.UTF-8", "bg_BG.UTF-8", "cs_CZ.UTF-8"}) {
        if (!std::setlocale(LC_TIME, locale)) {
            std::printf("listing of 20 years under %s: locale missing\n", locale);
            continue;
        }
        const auto listing = [&] {
            const TTicketStore store(path);
            TPeriodReport::Build(store, today.addDays(1 - days), today);
        };
        std::printf("listing of 20 years under %-12s %10.1f us (first line %s)\n", locale,
                    medianMicros(runs, listing), qPrintable(RegionalDate(today.addDays(1 - days))));
    }
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    return 0;
}
