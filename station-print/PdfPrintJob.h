#pragma once

#include "PrintQueue.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QString>

#include <memory>

// One print job: drawn with QPainter into a PDF in memory, then handed to a
// queue. Drawing asks the print system nothing, so only the hand-over waits
// for it.
class PdfPrintJob {
public:
    PdfPrintJob();

    // The device to draw on, at 1200 dots per inch.
    QPdfWriter& writer() { return *m_writer; }

    // Hands the drawn PDF to the queue and returns the job id.
    int submit(PrintQueue& queue, const QString& printerName, const QString& title,
               const PrintQueue::Options& options);

    static QString notCreatedText(const QString& printerName);

private:
    QBuffer m_pdf;
    std::unique_ptr<QPdfWriter> m_writer;
};
