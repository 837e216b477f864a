#include "Background.h"
#include "DisplayPlatform.h"
#include "KeyRepeat.h"
#include "MainAuswertung.h"
#include "MemoryTuning.h"
#include "PrintService.h"
#include "QtTranslations.h"
#include "UiFonts.h"

#include <QApplication>

int main(int argc, char** argv) {
    if (!ChooseDisplayPlatform("Ostrim"))
        return 1;
    KeepFreedMemoryForReuse();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Ostrim"));
    InstallQtTranslations();
    InstallFontSubstitutes();
    KeepHeldKeysInTheirWindow();

    int exitCode = 0;
    {
        // The window opens its logon as it is made, and shows itself once
        // the logon is confirmed; one that is not ends the program before
        // the window has taken any input.
        Tfauswertung fauswertung;
        QObject::connect(&fauswertung, &Tfauswertung::logonEnded, &app, [](bool confirmed) {
            if (!confirmed)
                QCoreApplication::quit();
        });
        exitCode = app.exec();
    }
    // A printout handed over as the window closed is given the time its
    // request may take; a count still under way is left.
    return Background::leave(exitCode, PrintService::waitLimitMs());
}
