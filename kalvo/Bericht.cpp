#include "Bericht.h"

#include "Background.h"

#include "Clock.h"
#include "PrintPipeline.h"
#include "PrintProgress.h"
#include "StationPaths.h"
#include "TicketStore.h"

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

TAusdruck::~TAusdruck() {
    delete m_progress;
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
        [this, done = std::move(done)](Result<PrintOutcome> outcome) {
            // The window goes with the job's answer.
            ++m_job;
            delete m_progress;
            done(PrintOutcome::of(std::move(outcome)));
        });
}

void TAusdruck::showProgress(quint64 job) {
    if (job != m_job || m_progress)
        return;
    // Below any window it would cover: the number stays readable.
    m_progress = new TPrintProgress(m_window);
    m_progress->keepClearOfOtherWindows();
    m_progress->show();
    Q_EMIT progressShown();
}

PrintOutcome TAusdruck::Print(const Request& request, const std::function<void()>& printing) {
    PrintRequest job;
    job.printerIndex = request.printerIndex;
    job.pageMm = QSizeF(PageMm, PageMm);
    job.pageName = QStringLiteral("die Marke");
    job.options = {{"sides", "one-sided"}, {"copies", QByteArray::number(request.copies)}};
    job.printing = printing;
    job.waitingText = [number = request.number](const QString& held) { return waitingText(held, number); };
    job.draw = [&request](QPdfWriter&, QPainter& painter, const PrintRequest::Page& page) {
        // Laid out from the paper's edges, whatever the printer's border.
        const auto line = [&](double topMm, const QFont& font, const QString& text) {
            painter.setFont(font);
            const double width = PageMm * page.dotsPerMm;
            const double height = painter.fontMetrics().height() + 2.0;
            const QRectF box(CentreLineMm * page.dotsPerMm - width / 2, topMm * page.dotsPerMm, width,
                             height);
            painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, text);
        };
        line(VenueTopMm, arial(12), QStringLiteral("Eishalle Brammelsee"));
        // The date as the station's files write it, whoever runs the program.
        const StationCalendar calendar = TTicketStore(TStationPaths::IniPath()).ReadCalendar();
        line(DateTopMm, arial(10), QString::fromUtf8(calendar.key(Clock::now().date())));
        line(NumberTopMm, arial(48, true), QString::number(request.number));
    };
    return ::Print(job);
}
