#pragma once

#include "TicketPrinter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "PrintProgress.h"

// The ticket report: an 80 x 80 mm page with the venue line, the date and the
// number, centred on the band's centre line. Never shown.
class TAusdruck : public QObject, public TicketPrinter {
    Q_OBJECT

public:
    explicit TAusdruck(QObject* parent = nullptr);
    ~TAusdruck() override;

    // Prints one ticket as one job, on a worker: index -1 is the default
    // printer, 0 to n-1 the installed printers in the order of Qt's printer
    // list. No printer installed: no job, no window, no message. Every
    // question to the print server waits at most PrintService::waitLimitMs();
    // the progress window shows while the job is made and handed over.
    void PrintTicket(qint32 number, qint32 printerIndex, Done done) override;

    // The window the progress window belongs to.
    void setWindow(QWidget* window) { m_window = window; }

    // One ticket from start to end, on the calling thread (a worker); what
    // the request carries, it is given: nothing of it stays in the report.
    // `printing` runs once the job is sure to be made.
    struct Request {
        qint32 number = 0;
        qint32 printerIndex = -1;
        int copies = 1;
    };
    static PrintOutcome Print(const Request& request, const std::function<void()>& printing);

    // Layout in millimetres from the physical paper edges.
    static constexpr double PageMm = 80.0;
    static constexpr double MarginMm = 10.0;
    static constexpr double BandWidthMm = 59.80;
    static constexpr double BandHeightMm = 45.77;
    static constexpr double CentreLineMm = 39.90;
    static constexpr double VenueTopMm = 17.94;
    static constexpr double DateTopMm = 23.23;
    static constexpr double NumberTopMm = 29.84;

    // What the operator is told when the printer holds the ticket.
    static QString waitingText(const QString& holdText, qint32 number);

Q_SIGNALS:
    // The progress window of the job under way is on screen.
    void progressShown();

private:
    // How long a job may go unanswered before the progress window shows.
    static constexpr int SlowAnswerMs = 50;

    // Shows the progress window of the job under way, unless it has ended.
    void showProgress(quint64 job);

    QPointer<QWidget> m_window;
    // Goes with its window, or with the job's answer, whichever comes first.
    QPointer<TPrintProgress> m_progress;
    quint64 m_job = 0; // the job under way; counts on when it ends
};
