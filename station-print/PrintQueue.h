#pragma once

#include "PrinterState.h"

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Where the programs' finished print jobs go: a drawn PDF is handed to a
// queue, which answers with a job id. The print system (CUPS, PrintService)
// is the queue; tests put a recording queue in its place, so that the pages
// of the ticket and of the listing are read from the PDF itself.
//
// Every call blocks until the queue answers, for a bounded time, and runs no
// event loop: the programs call it away from the window thread.
class PrintQueue {
public:
    using Options = QList<QPair<QByteArray, QByteArray>>;

    struct Destinations {
        QStringList names;   // in the order of Qt's printer list: by name, case ignored
        QString defaultName; // empty when none is marked as the default
    };

    struct Paper {
        bool customSizes = false; // takes a user-defined size such as 80 x 80 mm
        QSizeF largestCustomMm;   // the largest such size, where the printer names one
        QPageSize defaultSize;    // the printer's own paper, where it names one
        QByteArray mediaName;     // that paper's name, for the job's "media"
        QMarginsF marginsMm;      // the border of that paper it cannot print on
        // The paper loaded, where the printer itself says so (a driverless
        // queue's printer: media-col-ready); a label printer takes any size
        // up to its head's width, but prints on the labels it holds.
        QList<QSizeF> readyMm;
    };

    virtual ~PrintQueue() = default;

    virtual Destinations destinations() = 0;
    virtual Paper paper(const QString& printerName) = 0;
    // Hands the PDF to the queue as one job; returns its id. Raises
    // StationError when the queue does not take the job.
    virtual int submit(const QString& printerName, const QByteArray& pdf, const QString& title,
                       const Options& options) = 0;
    // Whether the queue prints what it holds, asked after a job was handed over.
    virtual PrinterState state(const QString& printerName) = 0;

    // The queue printing goes to: the print system, unless a test has put its
    // own in place. Each call gives a queue of its own, for one request.
    static std::unique_ptr<PrintQueue> open();

    using Factory = std::function<std::unique_ptr<PrintQueue>()>;
    static void setFactoryForTesting(Factory factory);
};
