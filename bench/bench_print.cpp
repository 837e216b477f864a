// The time from a click on "Nächste Nr" to both tickets handed to the queue,
// next to lp handing over the same PDF twice. Needs a CUPS server with a
// default queue (scripts/bench.sh starts one).
#include "BenchSupport.h"
#include "Bericht.h"
#include "UiFonts.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    const QString queue = QPrinterInfo::defaultPrinterName();
    if (queue.isEmpty()) {
        std::printf("no default printer: run this through scripts/bench.sh\n");
        return 0;
    }

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ticket.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(
            QPageSize(QSizeF(80, 80), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        printer.setFullPage(true);
        QPainter painter(&printer);
        painter.setFont(QFont(QStringLiteral("Arial"), 48, QFont::Bold));
        painter.drawText(QRectF(0, 0, printer.width(), printer.height()), Qt::AlignCenter,
                         QStringLiteral("105"));
    }

    constexpr int runs = 15;
    TAusdruck ausdruck;
    const double tickets = medianMicros(runs, [&] {
        ausdruck.PrintTicket(105, -1);
        ausdruck.PrintTicket(105, -1);
    });
    const double lp = medianMicros(runs, [&] {
        for (int copy = 0; copy < 2; ++copy)
            QProcess::execute(QStringLiteral("lp"), {QStringLiteral("-s"), QStringLiteral("-d"), queue, pdf});
    });
    std::printf("queue %s, %d runs each, medians\n", qPrintable(queue), runs);
    std::printf("two tickets (PrintTicket x 2):   %8.1f ms\n", tickets / 1000);
    std::printf("lp, the same PDF twice:          %8.1f ms\n", lp / 1000);
    std::printf("ratio:                           %8.2f\n", tickets / lp);
    return 0;
}
