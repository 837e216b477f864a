#include "Bericht.h"
#include "KeyRepeat.h"
#include "Main.h"
#include "Messages.h"
#include "UiFonts.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("garderobe"));
    InstallFontSubstitutes();

    UseDetectableAutoRepeat();

    TFmain Fmain;
    if (Fmain.stationHeldElsewhere()) {
        Messages::showError(Fmain.stationBusyText());
        return 1;
    }
    TAusdruck Ausdruck;
    Fmain.setAusdruck(&Ausdruck);
    Fmain.show();
    return app.exec();
}
