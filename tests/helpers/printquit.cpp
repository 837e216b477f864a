// A Kalvo's end while a ticket's print request is in flight: starts one, closes
// its window at once, and ends as Kalvo's main() does. The argument is the
// request's wait limit in milliseconds.
#include "Background.h"
#include "Bericht.h"
#include "PrintService.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PrintService::setWaitLimitMs(argc > 1 ? QByteArray(argv[1]).toInt() : 10000);
    int exitCode = 0;
    {
        QWidget window;
        TAusdruck ausdruck;
        window.show();
        bool answered = false;
        ausdruck.PrintTicket(1, -1, [&answered](const PrintOutcome&) { answered = true; });
        QTimer::singleShot(0, &window, &QWidget::close);
        exitCode = app.exec();
        if (!answered)
            std::puts("closed with the request in flight");
        std::fflush(stdout);
    }
    return Background::leave(exitCode, PrintService::waitLimitMs());
}
