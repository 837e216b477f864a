#pragma once

#include "PrintOutcome.h"

#include <QObject>

#include <functional>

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

Q_SIGNALS:
    void busyChanged(bool busy);
    // A print request has been answered and its outcome shown.
    void printEnded();

private:
    void setBusy(bool busy);

    bool m_busy = false;
};
