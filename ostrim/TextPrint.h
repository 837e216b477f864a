#pragma once

#include "PrintOutcome.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <atomic>
#include <functional>

class QPainter;
class QPdfWriter;

// Ostrim's printouts. Each call makes one job with the given title for the
// system's default printer and hands it over: it blocks on the print server
// (for a bounded time) and runs no event loop, so the windows call it on a
// worker (Background::run). The outcome says what went wrong (no default
// printer, a job the server did not take, a server that does not answer) or
// that the printer holds the job.

// Pages drawn by `draw` with the painter on the writer (writer.newPage()
// begins the next one), within the printable area of the default printer's
// paper, in device units: the paper's border that the printer cannot print
// on, as the server reports it, stays empty.
PrintOutcome PrintPagesOnDefaultPrinter(
    const QString& title,
    const std::function<void(QPdfWriter& writer, QPainter& painter, const QRectF& printable)>& draw);

// A long printout watched while it is made: each page drawn is told (from
// the worker), and the drawing stops, with nothing printed, once `cancelled`.
struct LongPrint {
    const std::atomic<bool>* cancelled = nullptr;
    std::function<void(qint64 pagesDrawn)> pageDone;
};

// A plain text: in the given font, laid out over the whole printable area of
// each page with no margins of its own, line after line and page after page,
// lines too long for the page wrapped; nothing else on the pages.
PrintOutcome PrintOnDefaultPrinter(const QString& text, const QFont& font, const QString& title,
                                   const LongPrint& watch = {});

// How many pages PrintOnDefaultPrinter makes of the text on the default
// printer's paper; or what stops it (no default printer, no answer).
struct TextPageCount {
    PrintOutcome outcome;
    qint64 pages = 0;
};
TextPageCount CountPagesOnDefaultPrinter(const QString& text, const QFont& font,
                                         const std::atomic<bool>* cancelled = nullptr);

// What the manager is told when the printer holds the job.
QString WaitingText(const QString& holdText);
