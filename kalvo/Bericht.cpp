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
#include <QPrinterInfo>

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

    const QStringList installed = Printers::installed();
    if (installed.isEmpty()) {
        if (!Printers::serverReachable())
            throw StationError(Printers::serverDownText());
        return;
    }
    Printers::requireDefault(installed);

    const auto progress = std::make_unique<TPrintProgress>();
    progress->show();
    QCoreApplication::processEvents();

    QString printerName;
    if (m_printerIndex == -1)
        printerName = Printers::defaultName();
    else if (m_printerIndex >= 0 && m_printerIndex < installed.size())
        printerName = installed.at(m_printerIndex);
    else
        throw StationError(outOfRangeText());

    printOn(printerName);
}

void TAusdruck::printOn(const QString& printerName) {
    PdfPrintJob job;
    QPrinter& printer = job.printer();
    const QPrinterInfo target = QPrinterInfo::printerInfo(printerName);
    const bool customPaper = target.supportsCustomPageSizes();
    // Without user-defined sizes the ticket goes on the printer's own paper,
    // with the same distances from its top and left edges.
    const QPageSize paper = customPaper ? QPageSize(QSizeF(PageMm, PageMm), QPageSize::Millimeter, QString(),
                                                    QPageSize::ExactMatch)
                                        : target.defaultPageSize();
    printer.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter));
    printer.setFullPage(true);
    printer.setDocName(QString());
    printer.setCopyCount(m_copies);
    printer.setDuplex(QPrinter::DuplexNone);

    QPainter painter;
    if (!painter.begin(&printer))
        throw StationError(PdfPrintJob::notCreatedText(printerName));
    const double dotsPerMm = printer.resolution() / 25.4;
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
    QCoreApplication::processEvents();

    PdfPrintJob::Options options{{"sides", "one-sided"}, {"copies", "1"}};
    if (customPaper)
        options.append(qMakePair(QByteArray("media"), QByteArray("Custom.80x80mm")));
    m_lastJob = job.submit(printerName, QString(), options);
}
