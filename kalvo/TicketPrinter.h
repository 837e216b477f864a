#pragma once

#include <QtGlobal>

// What the station window needs of the ticket printout: one ticket as one job.
class TicketPrinter {
public:
    virtual ~TicketPrinter() = default;
    virtual void PrintTicket(qint32 number, qint32 printerIndex) = 0;
};
