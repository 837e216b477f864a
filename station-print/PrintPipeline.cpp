#include "PrintPipeline.h"

#include "Result.h"

#include "Diagnostics.h"
#include "PdfPrintJob.h"
#include "Printers.h"
#include "StationError.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include <memory>

namespace {
QString millimetres(double value) {
    return QLocale(QLocale::German).toString(value, 'f', value == std::floor(value) ? 0 : 1);
}

QString printerNameOf(const PrintQueue::Destinations& printers, int index) {
    if (index == -1)
        return printers.defaultName;
    if (index >= 0 && index < printers.names.size())
        return printers.names.at(index);
    throw StationError(Printers::outOfRangeText());
}

// What the job is printed on, and whether the page fits on it.
struct Sheet {
    QPageSize size;
    QByteArray media; // the job's "media" option, where one is named
    QSizeF paperMm;   // the largest paper the printer takes for this page
};

Sheet sheetFor(const PrintRequest& request, const PrintQueue::Paper& paper) {
    const QPageSize printersOwn = paper.defaultSize.isValid() ? paper.defaultSize : QPageSize(QPageSize::A4);
    if (request.pageMm.isEmpty())
        return {printersOwn, paper.mediaName, printersOwn.size(QPageSize::Millimeter)};
    if (paper.customSizes) {
        QSizeF largest = paper.largestCustomMm.isEmpty() ? request.pageMm : paper.largestCustomMm;
        // What the printer holds, where it says so: a ready paper the page
        // fits on, else the largest one loaded.
        if (!paper.readyMm.isEmpty()) {
            largest = *std::max_element(paper.readyMm.begin(), paper.readyMm.end(), [](QSizeF a, QSizeF b) {
                return a.width() * a.height() < b.width() * b.height();
            });
            for (const QSizeF& ready : paper.readyMm) {
                if (ready.width() + 0.05 >= request.pageMm.width() &&
                    ready.height() + 0.05 >= request.pageMm.height())
                    largest = ready;
            }
        }
        return {QPageSize(request.pageMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                QStringLiteral("Custom.%1x%2mm")
                    .arg(request.pageMm.width())
                    .arg(request.pageMm.height())
                    .toLatin1(),
                largest};
    }
    // Without user-defined sizes the page goes on the printer's own paper,
    // with the same distances from its top and left edges.
    return {printersOwn, QByteArray(), printersOwn.size(QPageSize::Millimeter)};
}
} // namespace

QString PaperTooSmallText(const QString& printerName, const QSizeF& paperMm, const QString& pageName,
                          const QSizeF& pageMm) {
    return QStringLiteral("Das Papier des Druckers %1 (%2 × %3 mm) ist kleiner als %4 (%5 × %6 mm): Was über "
                          "den Rand reicht, fehlt auf dem Papier.")
        .arg(printerName, millimetres(paperMm.width()), millimetres(paperMm.height()), pageName,
             millimetres(pageMm.width()), millimetres(pageMm.height()));
}

namespace {
// What the job goes to, found out before anything is drawn.
struct Prepared {
    std::unique_ptr<PrintQueue> queue;
    QString printerName; // empty: no printer at all, nothing to print on
    PrintQueue::Paper paper;
    Sheet sheet;
    PrintRequest::Page page;
};

// The drawing's resolution (PdfPrintJob's).
constexpr double DotsPerMm = 1200 / 25.4;

Prepared prepare(const PrintRequest& request) {
    Prepared prepared;
    prepared.queue = PrintQueue::open();
    const PrintQueue::Destinations printers = prepared.queue->destinations();
    if (printers.names.isEmpty()) {
        if (request.noPrinterIsFailure)
            throw StationError(Printers::noDefaultText());
        return prepared;
    }
    Printers::requireDefault(printers);
    prepared.printerName = printerNameOf(printers, request.printerIndex);
    prepared.paper = prepared.queue->paper(prepared.printerName);
    prepared.sheet = sheetFor(request, prepared.paper);
    // The whole sheet; what is drawn keeps to the part the printer can print.
    const QRectF sheetMm(QPointF(0, 0), prepared.sheet.size.size(QPageSize::Millimeter));
    const QRectF printableMm = sheetMm.marginsRemoved(prepared.paper.marginsMm);
    prepared.page = {QRectF(printableMm.topLeft() * DotsPerMm, printableMm.size() * DotsPerMm), DotsPerMm,
                     prepared.printerName};
    return prepared;
}

void noteOutcome(const PrintRequest& request, const PrintOutcome& outcome) {
    if (outcome.failed())
        Diagnostics::note(QStringLiteral("Druck „%1“ nicht gedruckt: %2").arg(request.title, outcome.error));
    else if (outcome.cancelled)
        Diagnostics::note(QStringLiteral("Druck „%1“ abgebrochen").arg(request.title));
    else if (!outcome.notice.isEmpty())
        Diagnostics::note(QStringLiteral("Druck „%1“: %2").arg(request.title, outcome.notice));
}

// Runs a request's steps; what they throw is the outcome's error, and the
// outcome goes to the diagnostic log.
template <typename Steps> PrintOutcome run(const PrintRequest& request, Steps steps) {
    PrintOutcome outcome;
    // Whatever a library throws: a failed print, never the program's end.
    if (const Result<void> done = Attempt([&] { steps(outcome); }); !done)
        outcome.error = done.error();
    noteOutcome(request, outcome);
    return outcome;
}
} // namespace

PrintOutcome PageOf(const PrintRequest& request, PrintRequest::Page& page) {
    return run(request, [&](PrintOutcome& outcome) {
        const Prepared prepared = prepare(request);
        if (prepared.printerName.isEmpty())
            outcome.cancelled = true; // nothing to print on
        page = prepared.page;
    });
}

PrintOutcome Print(const PrintRequest& request) {
    return run(request, [&](PrintOutcome& outcome) {
        Prepared prepared = prepare(request);
        if (prepared.printerName.isEmpty())
            return; // no printer at all: nothing to print on, nothing to say
        const QString& printerName = prepared.printerName;
        const Sheet& sheet = prepared.sheet;
        if (request.printing)
            request.printing();
        QStringList notices;
        // The page still goes out as it is laid out; the user hears that it
        // does not fit the paper.
        if (!request.pageMm.isEmpty() && (sheet.paperMm.width() + 0.05 < request.pageMm.width() ||
                                          sheet.paperMm.height() + 0.05 < request.pageMm.height()))
            notices.append(PaperTooSmallText(printerName, sheet.paperMm, request.pageName, request.pageMm));

        PdfPrintJob job;
        QPdfWriter& writer = job.writer();
        writer.setTitle(request.title);
        writer.setPageLayout(
            QPageLayout(sheet.size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
        Q_ASSERT(qFuzzyCompare(writer.resolution() / 25.4, DotsPerMm));
        QPainter painter;
        if (!painter.begin(&writer))
            throw StationError(PdfPrintJob::notCreatedText(printerName));
        painter.setPen(Qt::black);
        request.draw(writer, painter, prepared.page);
        if (!painter.end())
            throw StationError(PdfPrintJob::notCreatedText(printerName));
        // Cancelled while drawn: nothing goes to the printer.
        if (request.cancelled && request.cancelled->load()) {
            outcome.cancelled = true;
            return;
        }
        PrintQueue& queue = *prepared.queue;

        PrintQueue::Options options = request.options;
        if (!sheet.media.isEmpty())
            options.append(qMakePair(QByteArray("media"), sheet.media));
        const int id = job.submit(queue, printerName, request.title, options);
        Diagnostics::note(QStringLiteral("Druck „%1“: Auftrag %2 an %3 übergeben")
                              .arg(request.title)
                              .arg(id)
                              .arg(printerName));

        // A stopped queue takes the job and keeps it: the user hears of it.
        const QString held = queue.state(printerName).holdText(printerName);
        if (!held.isEmpty() && request.waitingText)
            notices.append(request.waitingText(held));
        outcome.notice = notices.join(QLatin1Char('\n'));
    });
}
