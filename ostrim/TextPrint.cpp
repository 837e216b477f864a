#include "TextPrint.h"

#include "PrintPipeline.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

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

PrintOutcome
PrintPagesOnDefaultPrinter(const QString& title,
                           const std::function<void(QPdfWriter&, QPainter&, const QRectF&)>& draw) {
    PrintRequest request;
    // Ostrim prints only on the default printer: no printer at all is no default.
    request.noPrinterIsFailure = true;
    request.title = title;
    request.waitingText = WaitingText;
    request.draw = [&draw](QPdfWriter& writer, QPainter& painter, const PrintRequest::Page& page) {
        draw(writer, painter, page.printable);
    };
    return Print(request);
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
