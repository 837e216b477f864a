#include "Bericht.h"

#include "Clock.h"
#include "DateKey.h"
#include "PdfPrintJob.h"
#include "PrintProgress.h"
#include "Printers.h"
#include "StationError.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>

#include <memory>

namespace {
QFont arial(double points, bool bold = false) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}
} // namespace

TAusdruck::TAusdruck(QObject* parent)
    : QObject(parent) {
    setObjectName(QStringLiteral("Ausdruck"));
}

QString TAusdruck::outOfRangeText() {
    return QStringLiteral("Druckerindex außerhalb des zulässigen Bereichs");
}

void TAusdruck::PrintTicket(qint32 number, qint32 printerIndex) {
    m_printerIndex = printerIndex;
    m_copies = 1;
    m_number = QString::number(number);

    // The progress window shows for the job, and also while the print system
    // is slow to answer a question before it: the operator sees that
    // something is under way. It goes with the end of this call.
    std::unique_ptr<TPrintProgress> progress;
    const auto showProgress = [&progress] {
        if (progress)
            return;
        progress = std::make_unique<TPrintProgress>();
        progress->keepClearOfOtherWindows();
        progress->show();
    };
    const std::unique_ptr<PrintQueue> queue = PrintQueue::open(showProgress);

    const PrintQueue::Destinations printers = queue->destinations();
    if (printers.names.isEmpty())
        return;
    Printers::requireDefault(printers);

    showProgress();
    QCoreApplication::processEvents();

    QString printerName;
    if (m_printerIndex == -1)
        printerName = printers.defaultName;
    else if (m_printerIndex >= 0 && m_printerIndex < printers.names.size())
        printerName = printers.names.at(m_printerIndex);
    else
        throw StationError(outOfRangeText());

    printOn(*queue, printerName);
}

void TAusdruck::printOn(PrintQueue& queue, const QString& printerName) {
    const PrintQueue::Paper paper = queue.paper(printerName);
    // Without user-defined sizes the ticket goes on the printer's own paper,
    // with the same distances from its top and left edges.
    const QPageSize size =
        paper.customSizes
            ? QPageSize(QSizeF(PageMm, PageMm), QPageSize::Millimeter, QString(), QPageSize::ExactMatch)
            : (paper.defaultSize.isValid() ? paper.defaultSize : QPageSize(QPageSize::A4));

    PdfPrintJob job;
    QPdfWriter& writer = job.writer();
    writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
    writer.setTitle(QString());

    QPainter painter;
    if (!painter.begin(&writer))
        throw StationError(PdfPrintJob::notCreatedText(printerName));
    const double dotsPerMm = writer.resolution() / 25.4;
    const auto line = [&](double topMm, const QFont& font, const QString& text) {
        painter.setFont(font);
        const double width = PageMm * dotsPerMm;
        const double height = painter.fontMetrics().height() + 2.0;
        const QRectF box(CentreLineMm * dotsPerMm - width / 2, topMm * dotsPerMm, width, height);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, text);
    };
    painter.setPen(Qt::black);
    line(VenueTopMm, arial(12), QStringLiteral("Eishalle Brammelsee"));
    line(DateTopMm, arial(10), DateKey(Clock::now().date()));
    line(NumberTopMm, arial(48, true), m_number);
    if (!painter.end())
        throw StationError(PdfPrintJob::notCreatedText(printerName));

    PrintQueue::Options options{{"sides", "one-sided"}, {"copies", QByteArray::number(m_copies)}};
    if (paper.customSizes)
        options.append(qMakePair(QByteArray("media"), QByteArray("Custom.80x80mm")));
    job.submit(queue, printerName, QString(), options);
}
