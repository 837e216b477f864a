#pragma once

#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;
class QPdfWriter;

// Prints pages as one job with the given title on the system's default
// printer: `draw` paints them with the painter on the writer (writer.newPage()
// begins the next one), within the given printable area of the paper, in
// device units. Raises StationError when there is no default printer or the
// print system does not take the job.
void PrintPagesOnDefaultPrinter(
    const QString& title,
    const std::function<void(QPdfWriter& writer, QPainter& painter, const QRectF& printable)>& draw);

// Prints a plain text that way: in the given font, laid out over the whole
// printable area of each page with no margins of its own, line after line
// and page after page, lines too long for the page wrapped; nothing else on
// the pages.
void PrintOnDefaultPrinter(const QString& text, const QFont& font, const QString& title);
