#pragma once

#include "StationError.h"
#include "TicketPrinter.h"

#include <QList>

#include <functional>

// Records every ticket print; can fail on a chosen call.
class RecordingPrinter : public TicketPrinter {
public:
    struct Call {
        qint32 number;
        qint32 printerIndex;
    };
    QList<Call> calls;
    int failOnCall = 0; // 1-based; 0 never
    QString failure;
    std::function<void()> duringPrint;

    void PrintTicket(qint32 number, qint32 printerIndex) override {
        calls.append({number, printerIndex});
        if (duringPrint)
            duringPrint();
        if (failOnCall == calls.size())
            throw StationError(failure);
    }
};
