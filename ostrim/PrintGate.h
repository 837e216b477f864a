#pragma once

#include "PrintOutcome.h"
#include "TextPrint.h"

#include <QObject>

#include <atomic>
#include <functional>

class QWidget;

// Ostrim's print requests, one at a time and away from the window thread.
// While one is in flight, the windows disable what would print again or open
// a dialog ("Drucken", "P", "Protokoll", the overview's "Speichern …" and
// "Drucken"): an answer that arrives is always honoured, and never meets a
// second request or a dialog in the middle.
class TPrintGate : public QObject {
    Q_OBJECT

public:
    explicit TPrintGate(QObject* parent = nullptr);

    bool busy() const { return m_busy; }

    // Runs `work` (which makes and hands over one job) on a worker; its
    // failure or notice is shown when it is done. Nothing when busy.
    void print(std::function<PrintOutcome()> work);

    // A printout that may run long (a log of millions of lines): its pages
    // are counted first, on a worker. Above LongPrintPages the user is asked,
    // with the count ("Der Ausdruck hat 32.259 Seiten. Drucken?", "Nein" the
    // default), and while it is made a progress window over `window` tells
    // the pages and can cancel it (nothing is printed then). Up to that many
    // pages it prints as print() does.
    static constexpr qint64 LongPrintPages = 10;
    // A count that takes longer than this shows a window with "Abbrechen".
    static constexpr int CountingShownAfterMs = 500;
    void printCounted(QWidget* window, std::function<TextPageCount(const std::atomic<bool>*)> count,
                      std::function<PrintOutcome(const LongPrint&)> work);
    static QString questionText(qint64 pages);

Q_SIGNALS:
    void busyChanged(bool busy);
    // A print request has been answered and its outcome shown.
    void printEnded();

private:
    void setBusy(bool busy);
    void finish(const PrintOutcome& outcome);
    void printLong(QWidget* window, qint64 pages, std::function<PrintOutcome(const LongPrint&)> work);

    bool m_busy = false;
};
