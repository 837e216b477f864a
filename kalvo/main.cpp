/*
 * Starts the program: with the station's lock in hand it builds the main window and runs the event
 * loop; without it, it shows a message and exits with 1.
 */
#include "Main.h"
#include "Bericht.h"
#include "Messages.h"
#include "StationLock.h"
#include "StationPaths.h"
#include "UiFonts.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("garderobe"));
    InstallFontSubstitutes();

    // A local of main, so it lives until the event loop has ended.
    const StationLock station(TStationPaths::IniPath());
    if (!station.acquired()) {
        Messages::showError(QStringLiteral("Kalvo ist an dieser Garderobe bereits geöffnet"));
        return 1;
    }

    TFmain Fmain;
    TAusdruck Ausdruck;
    Fmain.setAusdruck(&Ausdruck);
    Fmain.show();
    return app.exec();
}
