#pragma once

// Waits for print requests, which run on workers and answer on the window
// thread: for their answer, never for a guessed time. And for the station
// window's load, which runs on a worker too.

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

// Waits until the station window's load under way has answered.
inline bool waitForLoad(TFmain& window) {
    return QTest::qWaitFor([&window] { return !window.loading(); }, 120000);
}

// Presses "Nächste Nr" and waits until the issue has ended (both copies
// answered, or a step failed).
inline bool pressAndWaitForIssue(TFmain& window) {
    QSignalSpy ended(&window, &TFmain::issueEnded);
    QTest::mouseClick(window.BTprint, Qt::LeftButton);
    return !ended.isEmpty() || ended.wait(120000);
}
