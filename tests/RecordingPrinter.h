#pragma once

#include "TicketPrinter.h"

#include <QList>

#include <functional>

// Records every ticket print; can fail on a chosen call. Answers at once, as
// a print server would that answers before the window thread looks again,
// unless `holdAnswers` keeps the answers for the test to give.
class RecordingPrinter : public TicketPrinter {
public:
    struct Call {
        qint32 number;
        qint32 printerIndex;
    };
    QList<Call> calls;
    int failOnCall = 0; // 1-based; 0 never
    QString failure;
    QString notice; // every job held by the printer with this text
    std::function<void()> duringPrint;
    bool holdAnswers = false;
    QList<Done> held;

    void PrintTicket(qint32 number, qint32 printerIndex, Done done) override {
        calls.append({number, printerIndex});
        if (duringPrint)
            duringPrint();
        PrintOutcome outcome;
        if (failOnCall == calls.size())
            outcome.error = failure;
        else
            outcome.notice = notice;
        if (holdAnswers) {
            held.append([done, outcome](const PrintOutcome&) { done(outcome); });
            return;
        }
        done(outcome);
    }

    // Gives the oldest held answer.
    void answer() {
        if (!held.isEmpty())
            held.takeFirst()(PrintOutcome{});
    }
};
