#pragma once

#include <QString>
#include <QStringList>

// What a print queue says of itself after a job was handed over: whether it
// prints, and why not. A receipt printer out of paper makes the print server
// stop its queue; every job then waits there without a word unless the
// program asks.
struct PrinterState {
    enum class Kind { Unknown, Idle, Processing, Stopped };
    Kind kind = Kind::Unknown;
    QStringList reasons; // printer-state-reasons, such as "media-empty-error"
    QString message;     // printer-state-message, the server's own words

    // Why jobs wait in the queue, in German ("kein Papier"); empty while the
    // queue prints (or says nothing that keeps it from printing).
    QString holdReason() const;
    bool holdsJobs() const { return kind == Kind::Stopped || !holdReason().isEmpty(); }

    // "Der Drucker <name> ist angehalten: kein Papier" (stopped) or "Der
    // Drucker <name> meldet: kein Papier" (still taking jobs); empty when the
    // queue prints. The caller says what waits.
    QString holdText(const QString& printerName) const;
};
