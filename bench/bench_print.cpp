// The two print jobs of one issue handed to CUPS, next to lp handing over the
// same two PDFs to the same queue, each pair timed back to back. Needs a CUPS
// server with a default queue (scripts/bench.sh starts one).
#include "BenchSupport.h"
#include "Bericht.h"
#include "PrintService.h"
#include "UiFonts.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    PrintService service;
    const QString queue = service.destinations().defaultName;
    if (queue.isEmpty()) {
        std::printf("no default printer: run this through scripts/bench.sh\n");
        return 0;
    }

    // A ticket as Kalvo draws it, for lp.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("ticket.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(1200);
        writer.setPageSize(
            QPageSize(QSizeF(80, 80), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Arial"), 48, QFont::Bold));
        painter.drawText(QRectF(0, 0, writer.width(), writer.height()), Qt::AlignCenter,
                         QStringLiteral("105"));
    }

    constexpr int runs = 15;
    TAusdruck ausdruck;
    std::vector<double> ratios;
    std::vector<double> tickets;
    std::vector<double> lps;
    for (int i = 0; i < runs; ++i) {
        const double lp = microsOf([&] {
            for (int copy = 0; copy < 2; ++copy)
                QProcess::execute(QStringLiteral("lp"),
                                  {QStringLiteral("-s"), QStringLiteral("-d"), queue, pdf});
        });
        // As an issue does: the second copy when the first is answered, the
        // end when the second is.
        const double ticket = microsOf([&] {
            QEventLoop answered;
            ausdruck.PrintTicket(105, -1, [&](const PrintOutcome&) {
                ausdruck.PrintTicket(105, -1, [&](const PrintOutcome&) { answered.quit(); });
            });
            answered.exec();
        });
        lps.push_back(lp);
        tickets.push_back(ticket);
        ratios.push_back(ticket / lp);
    }
    std::printf("queue %s, %d runs each, medians\n", qPrintable(queue), runs);
    std::printf("two tickets (PrintTicket x 2):   %8.1f ms\n", median(tickets) / 1000);
    std::printf("lp, the same PDF twice:          %8.1f ms\n", median(lps) / 1000);
    std::printf("ratio, median of pairs:          %8.2f (goal <= 1.0)\n", median(ratios));
    return 0;
}
