#pragma once

#include "PrintService.h"

#include <QPdfWriter>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// One print job: drawn with QPainter into a PDF file of its own, then handed
// to the print system, which answers with the job id; a job that it does not
// take is reported instead of passing silently. Drawing asks the print system
// nothing, so only the hand-over waits for it (within the service's bound).
class PdfPrintJob {
public:
    PdfPrintJob();

    // The device to draw on: PDF output into the job's file.
    QPdfWriter& writer() { return *m_writer; }

    // Hands the drawn file to the queue and returns the CUPS job id.
    int submit(PrintService& service, const QString& printerName, const QString& title,
               const PrintService::Options& options);

    static QString notCreatedText(const QString& printerName);

private:
    QTemporaryDir m_folder;
    QString m_file;
    std::unique_ptr<QPdfWriter> m_writer;
};
