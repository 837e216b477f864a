// Ostrim's overview in a process of its own, driven through standard input,
// for the tests of counters on a network mount that hangs. Its end is
// Ostrim's own: the windows close, then Background::leave. Lines in:
//   period YYYY-MM-DD YYYY-MM-DD   counts the period (all counters)
//   hours                          answered "hours <arrivals of the figures shown>"
//   look                           answered "look <state line>|<save|no save>"
//   grab <file.png>                saves a picture of the window, answered "grabbed"
//   page                           answered "line <text>" for each line of text the
//                                  page shows, then "page end"
//   ping                           answered "pong" by the window thread
//   quit                           closes the windows and ends
// Lines out: "ready"; "shown <total> <name>=<reached|reading|unreachable: reason>;..."
// whenever figures are shown; "closed" once the windows are gone. The first
// argument is the counters' time limit in milliseconds; with a second,
// "--account-setting", the regional setting is the environment's, as for a
// person who starts Ostrim (else the German one).
#include "Background.h"
#include "CommandLines.h"
#include "Overview.h"
#include "OverviewPage.h"
#include "PrintGate.h"
#include "ProgramFile.h"
#include "StationPaths.h"
#include "UiFonts.h"
#include "VenueCount.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextStream>

#include <clocale>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc <= 2 || QByteArray(argv[2]) != "--account-setting")
        std::setlocale(LC_TIME, "de_DE.UTF-8");
    InstallFontSubstitutes();
    TVenueCount::setLimitMs(argc > 1 ? QByteArray(argv[1]).toInt() : 5000);
    QTextStream out(stdout);
    int exitCode = 0;
    {
        TPrintGate gate;
        const QString iniPath = TStationPaths::IniPath();
        TOverview overview(iniPath, TStationPaths::LogPath(iniPath), &gate);
        overview.show();
        QObject::connect(&overview, &TOverview::figuresShown, [&] {
            const TPeriodOverview::Figures& figures = overview.figures();
            out << "shown " << figures.totals.total;
            for (const TPeriodOverview::Counter& counter : figures.counters)
                out << ' ' << counter.name << '='
                    << (counter.reached   ? QStringLiteral("reached")
                        : counter.reading ? QStringLiteral("reading")
                                          : QStringLiteral("unreachable: ") + counter.reason)
                    << ';';
            out << Qt::endl;
        });
        const CommandLines input([&](const QByteArray& command) {
            const QList<QByteArray> words = command.split(' ');
            if (words.value(0) == "period")
                overview.showPeriod(QDate::fromString(QString::fromLatin1(words.value(1)), Qt::ISODate),
                                    QDate::fromString(QString::fromLatin1(words.value(2)), Qt::ISODate));
            else if (words.value(0) == "hours") {
                // The arrivals of the figures shown, over all hours.
                const TPeriodOverview::Figures& figures = overview.figures();
                qint64 arrivals = 0;
                if (figures.hours) {
                    for (const qint64 count : figures.hours->arrivals)
                        arrivals += count;
                }
                out << "hours " << arrivals << Qt::endl;
            } else if (words.value(0) == "look") {
                // What the window says under the page, and whether it saves.
                out << "look " << overview.state->text() << '|'
                    << (overview.save->isEnabled() ? "save" : "no save") << Qt::endl;
            } else if (words.value(0) == "grab") {
                // The window as it looks, for a person to see.
                overview.grab().save(QString::fromLocal8Bit(words.value(1)));
                out << "grabbed" << Qt::endl;
            } else if (words.value(0) == "page") {
                // The page's text as the window paints it.
                QImage page(overview.page->size().expandedTo(QSize(420, 380)), QImage::Format_RGB32);
                page.fill(Qt::white);
                QPainter painter(&page);
                for (const QString& line :
                     OverviewPage::Paint(painter, QRectF(page.rect()), overview.figures()).lines)
                    out << "line " << line << Qt::endl;
                out << "page end" << Qt::endl;
            } else if (words.value(0) == "ping")
                out << "pong" << Qt::endl;
            else if (words.value(0) == "quit")
                app.quit();
        });
        out << "ready" << Qt::endl;
        exitCode = app.exec();
    }
    out << "closed" << Qt::endl;
    return Background::leave(exitCode, 1000);
}
