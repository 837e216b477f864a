#include "TextPrint.h"

#include "PdfPrintJob.h"
#include "PrintQueue.h"
#include "Printers.h"
#include "StationError.h"

#include <QPainter>
#include <QTextLayout>

#include <memory>

namespace {
// The font as it prints: a size in pixels on the screen (96 per inch) is
// taken as the same size in points.
QFont printFont(QFont font) {
    if (font.pointSizeF() <= 0 && font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
    return font;
}
} // namespace

QString WaitingText(const QString& holdText) {
    return QStringLiteral("%1. Der Ausdruck wartet in der Warteschlange.").arg(holdText);
}

namespace {
void printPages(const QString& title, const std::function<void(QPdfWriter&, QPainter&, const QRectF&)>& draw,
                PrintOutcome& outcome) {
    const std::unique_ptr<PrintQueue> queue = PrintQueue::open();
    const PrintQueue::Destinations printers = queue->destinations();
    // Ostrim prints only on the default printer: no printer at all is no default.
    if (printers.names.isEmpty())
        throw StationError(Printers::noDefaultText());
    Printers::requireDefault(printers);
    const QString printerName = printers.defaultName;
    const PrintQueue::Paper paper = queue->paper(printerName);
    const QPageSize size = paper.defaultSize.isValid() ? paper.defaultSize : QPageSize(QPageSize::A4);

    PdfPrintJob job;
    QPdfWriter& writer = job.writer();
    writer.setTitle(title);
    // The whole sheet; what is drawn keeps to the part the printer can print.
    writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
    const double dotsPerMm = writer.resolution() / 25.4;
    const QRectF sheetMm(QPointF(0, 0), size.size(QPageSize::Millimeter));
    const QRectF printableMm = sheetMm.marginsRemoved(paper.marginsMm);
    const QRectF printable(printableMm.topLeft() * dotsPerMm, printableMm.size() * dotsPerMm);

    QPainter painter;
    if (!painter.begin(&writer))
        throw StationError(PdfPrintJob::notCreatedText(printerName));
    painter.setPen(Qt::black);
    draw(writer, painter, printable);
    if (!painter.end())
        throw StationError(PdfPrintJob::notCreatedText(printerName));

    PrintQueue::Options options;
    if (!paper.mediaName.isEmpty())
        options.append(qMakePair(QByteArray("media"), paper.mediaName));
    job.submit(*queue, printerName, title, options);
    // A stopped queue takes the job and keeps it: the manager hears of it.
    const QString held = queue->state(printerName).holdText(printerName);
    if (!held.isEmpty())
        outcome.notice = WaitingText(held);
}
} // namespace

PrintOutcome
PrintPagesOnDefaultPrinter(const QString& title,
                           const std::function<void(QPdfWriter&, QPainter&, const QRectF&)>& draw) {
    PrintOutcome outcome;
    try {
        printPages(title, draw, outcome);
    } catch (const StationError& error) {
        outcome.error = error.text();
    } catch (const std::exception& error) {
        outcome.error = QString::fromLocal8Bit(error.what());
    }
    return outcome;
}

PrintOutcome PrintOnDefaultPrinter(const QString& text, const QFont& font, const QString& title) {
    return PrintPagesOnDefaultPrinter(
        title, [&](QPdfWriter& writer, QPainter& painter, const QRectF& printable) {
            const QFont printed = printFont(font);
            double y = printable.top();
            for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
                QTextLayout layout(paragraph, printed, &writer);
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                layout.setTextOption(option);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                    line.setLineWidth(printable.width());
                layout.endLayout();
                for (int i = 0; i < layout.lineCount(); ++i) {
                    const QTextLine line = layout.lineAt(i);
                    if (y + line.height() > printable.bottom() && y > printable.top()) {
                        writer.newPage();
                        y = printable.top();
                    }
                    line.draw(&painter, QPointF(printable.left(), y) - line.position());
                    y += line.height();
                }
            }
        });
}
