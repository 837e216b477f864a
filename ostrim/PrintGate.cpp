#include "PrintGate.h"

#include "Background.h"
#include "Messages.h"

TPrintGate::TPrintGate(QObject* parent)
    : QObject(parent) {
}

void TPrintGate::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

void TPrintGate::print(std::function<PrintOutcome()> work) {
    if (m_busy)
        return;
    setBusy(true);
    Background::run(this, std::move(work), [this](const PrintOutcome& outcome) {
        setBusy(false);
        if (outcome.failed())
            Messages::showError(outcome.error);
        else if (!outcome.notice.isEmpty())
            Messages::showWarning(outcome.notice);
        Q_EMIT printEnded();
    });
}
