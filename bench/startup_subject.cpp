// Started by bench_startup: shows Kalvo's station window as the program start
// does (once its first load has answered), or an empty window, and ends as
// soon as the window is shown. The window takes the station's folder guard
// itself, as in the program.
#include "Bericht.h"
#include "Main.h"
#include "UiFonts.h"

#include <QApplication>
#include <QTimer>

#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool kalvo = argc > 1 && std::strcmp(argv[1], "kalvo") == 0;
    std::unique_ptr<TFmain> window;
    std::unique_ptr<TAusdruck> ausdruck;
    std::unique_ptr<QWidget> empty;
    if (kalvo) {
        QCoreApplication::setApplicationName(QStringLiteral("garderobe"));
        InstallFontSubstitutes();
        window = std::make_unique<TFmain>();
        ausdruck = std::make_unique<TAusdruck>();
        window->setAusdruck(ausdruck.get());
        QObject::connect(window.get(), &TFmain::loadEnded, &app,
                         [&app] { QTimer::singleShot(0, &app, &QCoreApplication::quit); });
        window->showOnceLoaded();
    } else {
        empty = std::make_unique<QWidget>();
        empty->resize(260, 123);
        empty->show();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    }
    return app.exec();
}
