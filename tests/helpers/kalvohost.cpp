// A Kalvo station driven through its standard input, for tests that run two
// real stations side by side: the window, the load, the issue and the station
// lock are Kalvo's own; the messages are written to standard output instead
// of boxes, and no ticket is printed. Each line "press" clicks "Nächste Nr"
// and answers "issued N" or "error <text>". Each key press that reaches the
// program is reported as "key", and F12 as "mark": a test that drives the
// keyboard through the X server knows from "mark" that every key before it
// has been handled.
#include "KeyRepeat.h"
#include "Main.h"
#include "Messages.h"
#include "ProgramFile.h"
#include "UiFonts.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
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

    UseDetectableAutoRepeat();
    TFmain Fmain;
    QTextStream out(stdout);
    if (Fmain.stationHeldElsewhere()) {
        out << "busy" << Qt::endl;
        return 1;
    }
    Fmain.show();

    struct KeyReport : QObject {
        QTextStream* out;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
                const auto* key = static_cast<const QKeyEvent*>(event);
                *out << (key->key() == Qt::Key_F12 ? "mark" : "key") << Qt::endl;
            }
            return false;
        }
    } keys;
    keys.out = &out;
    app.installEventFilter(&keys);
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
