// A Kalvo station driven through its standard input, for tests that run two
// real stations side by side: the window, the load, the issue and the station
// lock are Kalvo's own; the messages are written to standard output instead
// of boxes, and no ticket is printed. Each line "press" clicks "Nächste Nr"
// and answers "issued N" or "error <text>".
#include "Main.h"
#include "Messages.h"
#include "ProgramFile.h"
#include "UiFonts.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTextStream>

#include <clocale>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    QCoreApplication::setApplicationName(QStringLiteral("garderobe"));
    InstallFontSubstitutes();
    // The log lies beside the station's store, not beside this helper.
    ProgramFile::setPathForTesting(qEnvironmentVariable("Windir") + QStringLiteral("/kalvo"));
    QStringList messages;
    Messages::setPresenter(
        [&messages](Messages::Kind, const QString&, const QString& text) { messages.append(text); });

    TFmain Fmain;
    QTextStream out(stdout);
    if (Fmain.stationHeldElsewhere()) {
        out << "busy" << Qt::endl;
        return 1;
    }
    Fmain.show();
    out << "ready" << Qt::endl;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        const ssize_t got = ::read(STDIN_FILENO, line, sizeof line);
        if (got <= 0) {
            QCoreApplication::quit();
            return;
        }
        for (ssize_t i = 0; i + 5 <= got; ++i) {
            if (qstrncmp(line + i, "press", 5) != 0)
                continue;
            const qsizetype before = messages.size();
            Fmain.BTprint->click();
            if (messages.size() > before)
                out << "error " << messages.last() << Qt::endl;
            else
                out << "issued " << Fmain.currentNr() << Qt::endl;
        }
    });
    return app.exec();
}
