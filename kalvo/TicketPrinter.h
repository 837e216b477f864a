#pragma once

#include "PrintOutcome.h"

#include <QtGlobal>

#include <functional>

// What the station window needs of the ticket printout: one ticket as one
// job. The job is made away from the window thread; `done` runs on the window
// thread once the print server has answered (or the wait for it ended).
class TicketPrinter {
public:
    using Done = std::function<void(const PrintOutcome& outcome)>;
    virtual ~TicketPrinter() = default;
    virtual void PrintTicket(qint32 number, qint32 printerIndex, Done done) = 0;
};
