#include "TextPrint.h"

#include "PrintPipeline.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QStringTokenizer>
#include <QTextLayout>

#include <cmath>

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

namespace {
// Lays the text out over pages of the printable area, on the device's
// resolution: line after line, a paragraph too long for the page wrapped,
// and a new page where the next line would pass the page's bottom. Calls
// `line` with each line and where it goes, `newPage` before each page after
// the first. Stops at a page's end once `cancelled`.
void layOutText(const QString& text, const QFont& font, QPaintDevice* device, const QRectF& printable,
                const std::function<void(const QTextLine&, const QPointF&)>& line,
                const std::function<void()>& newPage, const std::atomic<bool>* cancelled) {
    const QFont printed = printFont(font);
    double y = printable.top();
    for (const QStringView paragraph : QStringTokenizer(text, QLatin1Char('\n'))) {
        QTextLayout layout(paragraph.toString(), printed, device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine next = layout.createLine(); next.isValid(); next = layout.createLine())
            next.setLineWidth(printable.width());
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine shown = layout.lineAt(i);
            if (y + shown.height() > printable.bottom() && y > printable.top()) {
                if (cancelled && cancelled->load(std::memory_order_relaxed))
                    return;
                newPage();
                y = printable.top();
            }
            if (line)
                line(shown, QPointF(printable.left(), y) - shown.position());
            y += shown.height();
        }
    }
}

PrintRequest textRequest(const QString& title) {
    PrintRequest request;
    request.noPrinterIsFailure = true;
    request.title = title;
    request.waitingText = WaitingText;
    return request;
}
} // namespace

TextPageCount CountPagesOnDefaultPrinter(const QString& text, const QFont& font,
                                         const std::atomic<bool>* cancelled) {
    TextPageCount count;
    PrintRequest::Page page;
    count.outcome = PageOf(textRequest(QStringLiteral("Garderobe")), page);
    if (count.outcome.failed() || count.outcome.cancelled)
        return count;
    // Laid out as the printout lays it out, at its resolution.
    QBuffer nowhere;
    QPdfWriter device(&nowhere);
    device.setResolution(int(std::lround(page.dotsPerMm * 25.4)));
    count.pages = 1;
    layOutText(
        text, font, &device, page.printable, {}, [&count] { ++count.pages; }, cancelled);
    return count;
}

PrintOutcome PrintOnDefaultPrinter(const QString& text, const QFont& font, const QString& title,
                                   const LongPrint& watch) {
    PrintRequest request = textRequest(title);
    request.cancelled = watch.cancelled;
    request.draw = [&](QPdfWriter& writer, QPainter& painter, const PrintRequest::Page& page) {
        qint64 pages = 1;
        layOutText(
            text, font, &writer, page.printable,
            [&painter](const QTextLine& line, const QPointF& at) { line.draw(&painter, at); },
            [&] {
                if (watch.pageDone)
                    watch.pageDone(pages);
                ++pages;
                writer.newPage();
            },
            watch.cancelled);
    };
    return Print(request);
}
