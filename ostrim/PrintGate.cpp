#include "PrintGate.h"

#include "Background.h"
#include "Messages.h"
#include "RegionalDate.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QProgressDialog>

TPrintGate::TPrintGate(QObject* parent)
    : QObject(parent) {
}

// Signals a real change only, so listeners are not told the same state twice.
void TPrintGate::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

// An error goes before a notice; an outcome with neither, such as a plain cancellation, shows
// nothing. printEnded comes after the message calls have returned.
void TPrintGate::finish(const PrintOutcome& outcome) {
    setBusy(false);
    if (outcome.failed())
        Messages::showError(outcome.error);
    else if (!outcome.notice.isEmpty())
        Messages::showWarning(outcome.notice);
    Q_EMIT printEnded();
}

void TPrintGate::print(std::function<PrintOutcome()> work) {
    if (m_busy)
        return;
    setBusy(true);
    Background::run(this, std::move(work),
                    [this](Result<PrintOutcome> outcome) { finish(PrintOutcome::of(std::move(outcome))); });
}

QString TPrintGate::questionText(qint64 pages) {
    return QStringLiteral("Der Ausdruck hat %1 Seiten. Drucken?").arg(RegionalLocale().toString(pages));
}

void TPrintGate::printCounted(QWidget* window, std::function<TextPageCount(const std::atomic<bool>*)> count,
                              std::function<PrintOutcome(const LongPrint&)> work) {
    if (m_busy)
        return;
    setBusy(true);
    // The count stops where it is once the program ends, or with "Abbrechen".
    auto stop = std::make_shared<std::atomic<bool>>(false);
    connect(this, &QObject::destroyed, [stop] { stop->store(true); });
    // A long text takes its time to count (tens of thousands of pages: many
    // seconds): a window says so after a moment, and lets it be stopped.
    QPointer<QProgressDialog> counting;
    if (window) {
        counting = new QProgressDialog(QStringLiteral("Die Seiten des Ausdrucks werden gezählt …"),
                                       QStringLiteral("Abbrechen"), 0, 0, window);
        counting->setObjectName(QStringLiteral("pageCount"));
        counting->setWindowTitle(QCoreApplication::applicationName());
        counting->setWindowModality(Qt::WindowModal);
        counting->setMinimumDuration(CountingShownAfterMs);
        counting->setAutoClose(false);
        counting->setAutoReset(false);
        counting->setValue(0);
        connect(counting, &QProgressDialog::canceled, this, [stop] { stop->store(true); });
    }
    Background::run(
        this, [count = std::move(count), stop] { return count(stop.get()); },
        [this, window = QPointer<QWidget>(window), counting, stop,
         work = std::move(work)](Result<TextPageCount> answer) mutable {
            TextPageCount counted =
                answer ? std::move(answer).value()
                       : TextPageCount{PrintOutcome::of(Result<PrintOutcome>::failure(answer.error())), 0};
            // Gone before the question: deleted later, it would stay on
            // screen under the question's box, whose own event loop does
            // not delete it, and its timer could still show it there.
            delete counting.data();
            if (stop->load() && !counted.outcome.failed())
                counted.outcome.cancelled = true; // "Abbrechen" while counting
            if (counted.outcome.failed() || counted.outcome.cancelled) {
                finish(counted.outcome);
                return;
            }
            if (counted.pages <= LongPrintPages) {
                Background::run(
                    this, [work = std::move(work)] { return work(LongPrint{}); },
                    [this](Result<PrintOutcome> outcome) { finish(PrintOutcome::of(std::move(outcome))); });
                return;
            }
            if (!Messages::ask(questionText(counted.pages)) || !window) {
                finish(PrintOutcome{QString(), QString(), true});
                return;
            }
            printLong(window, counted.pages, std::move(work));
        });
}

void TPrintGate::printLong(QWidget* window, qint64 pages,
                           std::function<PrintOutcome(const LongPrint&)> work) {
    auto* progress =
        new QProgressDialog(QStringLiteral("Der Ausdruck wird erstellt …"), QStringLiteral("Abbrechen"), 0,
                            int(qMin<qint64>(pages, INT_MAX)), window);
    progress->setObjectName(QStringLiteral("printProgress"));
    progress->setWindowTitle(QCoreApplication::applicationName());
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setValue(0);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    // Closing the window takes the progress window with it: the printout stops.
    connect(progress, &QObject::destroyed, [cancelled] { cancelled->store(true); });
    connect(progress, &QProgressDialog::canceled, progress, [cancelled, progress] {
        cancelled->store(true);
        progress->setLabelText(QStringLiteral("Der Ausdruck wird abgebrochen …"));
    });
    const QPointer<QObject> shown(progress);
    Background::run(
        this,
        [work = std::move(work), cancelled, shown, pages] {
            LongPrint watch;
            watch.cancelled = cancelled.get();
            watch.pageDone = [shown, pages](qint64 drawn) {
                // Told every so often: a page is drawn in well under a millisecond.
                if (drawn % 16 == 0 || drawn == pages)
                    Background::post(shown, [shown, drawn] {
                        if (auto* dialog = qobject_cast<QProgressDialog*>(shown.data()))
                            dialog->setValue(int(qMin<qint64>(drawn, dialog->maximum())));
                    });
            };
            return work(watch);
        },
        [this, progress](Result<PrintOutcome> outcome) {
            progress->deleteLater();
            finish(PrintOutcome::of(std::move(outcome)));
        });
}
