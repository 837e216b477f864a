#pragma once

#include "TicketPrinter.h"

#include <QObject>

class PrintQueue;
#include <QString>

// The ticket report: an 80 x 80 mm page with the venue line, the date and the
// number, centred on the band's centre line. Never shown.
class TAusdruck : public QObject, public TicketPrinter {
    Q_OBJECT

public:
    explicit TAusdruck(QObject* parent = nullptr);

    // Prints one ticket as one job. Index -1 is the default printer, 0 to n-1
    // the installed printers in the order of Qt's printer list. No printer
    // installed: returns without a job. Every question to the print system
    // waits at most PrintService::waitLimitMs(), with window events flowing.
    void PrintTicket(qint32 number, qint32 printerIndex) override;

    // Layout in millimetres from the physical paper edges.
    static constexpr double PageMm = 80.0;
    static constexpr double MarginMm = 10.0;
    static constexpr double BandWidthMm = 59.80;
    static constexpr double BandHeightMm = 45.77;
    static constexpr double CentreLineMm = 39.90;
    static constexpr double VenueTopMm = 17.94;
    static constexpr double DateTopMm = 23.23;
    static constexpr double NumberTopMm = 29.84;

    static QString outOfRangeText();

private:
    void printOn(PrintQueue& queue, const QString& printerName);

    qint32 m_printerIndex = -1;
    int m_copies = 1;
    QString m_number; // the text of lnr
};
