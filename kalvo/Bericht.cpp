#include "Bericht.h"

#include "Background.h"

#include "Clock.h"
#include "DateKey.h"
#include "PdfPrintJob.h"
#include "PrintProgress.h"
#include "Printers.h"
#include "StationError.h"

#include <QFont>
#include <QPainter>
#include <QPointer>
#include <QTimer>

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

TAusdruck::~TAusdruck() = default;

QString TAusdruck::outOfRangeText() {
    return QStringLiteral("Druckerindex außerhalb des zulässigen Bereichs");
}

QString TAusdruck::waitingText(const QString& holdText, qint32 number) {
    return QStringLiteral("%1. Die Marke %2 wartet in der Warteschlange.").arg(holdText).arg(number);
}

void TAusdruck::PrintTicket(qint32 number, qint32 printerIndex, Done done) {
    const Request request{number, printerIndex, 1};
    const quint64 job = ++m_job;
    // The progress window shows for the job, and also while the print server
    // is slow to answer a question before it: the operator sees that
    // something is under way.
    QTimer::singleShot(SlowAnswerMs, this, [this, job] { showProgress(job); });
    Background::run(
        this,
        [self = QPointer<QObject>(this), this, request, job] {
            return Print(request,
                         [self, this, job] { Background::post(self, [this, job] { showProgress(job); }); });
        },
        [this, done = std::move(done)](const PrintOutcome& outcome) {
            // The window goes with the job's answer.
            ++m_job;
            m_progress.reset();
            done(outcome);
        });
}

void TAusdruck::showProgress(quint64 job) {
    if (job != m_job || m_progress)
        return;
    // Below any window it would cover: the number stays readable.
    m_progress = std::make_unique<TPrintProgress>();
    m_progress->keepClearOfOtherWindows();
    m_progress->show();
    Q_EMIT progressShown();
}

PrintOutcome TAusdruck::Print(const Request& request, const std::function<void()>& printing) {
    PrintOutcome outcome;
    try {
        const std::unique_ptr<PrintQueue> queue = PrintQueue::open();
        const PrintQueue::Destinations printers = queue->destinations();
        if (printers.names.isEmpty())
            return outcome;
        Printers::requireDefault(printers);

        QString printerName;
        if (request.printerIndex == -1)
            printerName = printers.defaultName;
        else if (request.printerIndex >= 0 && request.printerIndex < printers.names.size())
            printerName = printers.names.at(request.printerIndex);
        else
            throw StationError(outOfRangeText());

        if (printing)
            printing();
        printOn(*queue, printerName, request);
        // A stopped queue takes the job and keeps it: the operator hears of it.
        const QString held = queue->state(printerName).holdText(printerName);
        if (!held.isEmpty())
            outcome.notice = waitingText(held, request.number);
    } catch (const StationError& error) {
        outcome.error = error.text();
    } catch (const std::exception& error) {
        outcome.error = QString::fromLocal8Bit(error.what());
    }
    return outcome;
}

void TAusdruck::printOn(PrintQueue& queue, const QString& printerName, const Request& request) {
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
    line(NumberTopMm, arial(48, true), QString::number(request.number));
    if (!painter.end())
        throw StationError(PdfPrintJob::notCreatedText(printerName));

    PrintQueue::Options options{{"sides", "one-sided"}, {"copies", QByteArray::number(request.copies)}};
    if (paper.customSizes)
        options.append(qMakePair(QByteArray("media"), QByteArray("Custom.80x80mm")));
    job.submit(queue, printerName, QString(), options);
}
