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
        Tfauswertung fauswertung;
        if (fauswertung.endRequested())
            return 0;
        fauswertung.show();
        exitCode = app.exec();
    }
    // A printout handed over as the window closed is given the time its
    // request may take; a count still under way is left.
    return Background::leave(exitCode, PrintService::waitLimitMs());
}
