#pragma once

#include "PrintOutcome.h"
#include "PrintQueue.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>

class QPainter;
class QPdfWriter;

// The one way both programs print: one request from the first question to
// the print server to the printer's state after the job was handed over. It
// blocks on the print server (one deadline for the whole request) and runs no
// event loop, so the windows call it on a worker. What differs between
// Kalvo's ticket and Ostrim's pages is in the request.
struct PrintRequest {
    // -1: the system's default printer; 0 to n-1 the installed printers in
    // the order of Qt's printer list.
    int printerIndex = -1;
    // Whether a print server without any printer is a failure (Ostrim's
    // "no default printer") or prints nothing without a word (Kalvo).
    bool noPrinterIsFailure = false;
    QString title; // the job's name
    // A page of this size where the printer takes user-defined sizes (the
    // ticket's 80 x 80 mm); empty, or a printer without them: its own paper.
    QSizeF pageMm;
    QString pageName = QStringLiteral("der Ausdruck"); // that page, in the words of the user's message
    PrintQueue::Options options;                       // the job's options ("media" is chosen here)

    struct Page {
        QRectF printable; // the part of the paper the printer prints on, in device units
        double dotsPerMm = 0;
        QString printerName;
    };
    // Draws the pages (writer.newPage() begins the next one).
    std::function<void(QPdfWriter& writer, QPainter& painter, const Page& page)> draw;
    // Runs once the job is sure to be made (a progress window may show).
    std::function<void()> printing;
    // What the user is told when the printer holds the job, from the printer's words.
    std::function<QString(const QString& holdText)> waitingText;
    // Set while the pages are drawn (the user cancelled a long printout):
    // nothing goes to the printer, and the outcome says it was cancelled.
    const std::atomic<bool>* cancelled = nullptr;
};

PrintOutcome Print(const PrintRequest& request);

// The page the request would be drawn on, without printing: for counting the
// pages of a long printout before it is made. A print server without any
// printer gives a cancelled outcome (nothing to print on).
PrintOutcome PageOf(const PrintRequest& request, PrintRequest::Page& page);

// Where a page of its own size (PrintRequest::pageMm) does not fit on the
// printer's paper: what the user is told, naming the printer and both sizes.
QString PaperTooSmallText(const QString& printerName, const QSizeF& paperMm, const QString& pageName,
                          const QSizeF& pageMm);
