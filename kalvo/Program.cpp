#include "Background.h"
#include "Bericht.h"
#include "DisplayPlatform.h"
#include "KeyRepeat.h"
#include "Main.h"
#include "MemoryTuning.h"
#include "Messages.h"
#include "PrintService.h"
#include "QtTranslations.h"
#include "UiFonts.h"

#include <QApplication>

int main(int argc, char** argv) {
    if (!ChooseDisplayPlatform("Kalvo"))
        return 1;
    QApplication app(argc, argv);
    // Each issue parses the whole store anew; its memory is reused, not
    // faulted in again from the system at every issue.
    KeepFreedMemoryForReuse();
    QCoreApplication::setApplicationName(QStringLiteral("garderobe"));
    InstallQtTranslations();
    InstallFontSubstitutes();

    KeepHeldKeysInTheirWindow();

    int exitCode = 0;
    {
        // Its first load starts now, on a worker.
        TFmain Fmain;
        TAusdruck Ausdruck;
        Ausdruck.setWindow(&Fmain);
        Fmain.setAusdruck(&Ausdruck);
        // A second Kalvo on the same counter store says so and ends, without
        // a window.
        QObject::connect(&Fmain, &TFmain::refusedToStart, &app, [](const QString& text) {
            Messages::showError(text);
            QCoreApplication::exit(1);
        });
        // On screen once the first load has answered, or after a second
        // without an answer from the station's folder.
        Fmain.showOnceLoaded();
        exitCode = app.exec();
    }
    // A ticket handed over as the window closed is given the time its
    // request may take, no more.
    return Background::leave(exitCode, PrintService::waitLimitMs());
}
