#pragma once

// Waits for print requests, which run on workers and answer on the window
// thread: for their answer, never for a guessed time.

#include "Bericht.h"
#include "Main.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>

// One ticket through the report; its outcome once the worker has answered.
inline PrintOutcome printTicketAndWait(TAusdruck& ausdruck, qint32 number, qint32 printerIndex) {
    std::optional<PrintOutcome> outcome;
    ausdruck.PrintTicket(number, printerIndex, [&outcome](const PrintOutcome& answer) { outcome = answer; });
    if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 120000))
        return PrintOutcome{QStringLiteral("no answer from the print worker"), {}};
    return *outcome;
}

// Presses "Nächste Nr" and waits until the issue has ended (both copies
// answered, or a step failed).
inline bool pressAndWaitForIssue(TFmain& window) {
    QSignalSpy ended(&window, &TFmain::issueEnded);
    QTest::mouseClick(window.BTprint, Qt::LeftButton);
    return !ended.isEmpty() || ended.wait(120000);
}
