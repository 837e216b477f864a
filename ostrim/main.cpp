#include "MainAuswertung.h"
#include "MemoryTuning.h"
#include "UiFonts.h"

#include <QApplication>

int main(int argc, char** argv) {
    KeepFreedMemoryForReuse();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Ostrim"));
    InstallFontSubstitutes();

    Tfauswertung fauswertung;
    if (fauswertung.endRequested())
        return 0;
    fauswertung.show();
    return app.exec();
}
