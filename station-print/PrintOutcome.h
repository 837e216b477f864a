#pragma once

#include "Result.h"

#include <QString>

// How one print request ended, handed from the worker that made it to the
// window that shows it.
struct PrintOutcome {
    QString error;          // nothing was handed over, and why; empty when it was
    QString notice;         // handed over, but the printer holds it (stopped, out of paper)
    bool cancelled = false; // the user stopped it before it was handed over: nothing to say
    bool failed() const { return !error.isEmpty(); }

    // The outcome a worker gave back, or the failure of a worker that threw.
    static PrintOutcome of(Result<PrintOutcome> result) {
        return result ? std::move(result).value() : PrintOutcome{result.error(), QString(), false};
    }
};
