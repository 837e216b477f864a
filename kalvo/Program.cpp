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
        TFmain Fmain;
        if (Fmain.stationHeldElsewhere()) {
            Messages::showError(Fmain.stationBusyText());
            return 1;
        }
        TAusdruck Ausdruck;
        Ausdruck.setWindow(&Fmain);
        Fmain.setAusdruck(&Ausdruck);
        Fmain.show();
        exitCode = app.exec();
    }
    // A ticket handed over as the window closed is given the time its
    // request may take, no more.
    return Background::leave(exitCode, PrintService::waitLimitMs());
}
