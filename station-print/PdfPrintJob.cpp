/*
 * Collects a drawing as a PDF in memory and submits it once: submit() destroys the writer, so
 * writer() must not be used afterwards.
 */
#include "PdfPrintJob.h"

#include "StationError.h"

PdfPrintJob::PdfPrintJob() {
    m_pdf.open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(&m_pdf);
    // PrintPipeline's DotsPerMm is worked out from the same 1200 and has to change with it.
    m_writer->setResolution(1200);
}

QString PdfPrintJob::notCreatedText(const QString& printerName) {
    return QStringLiteral("Der Druckauftrag für %1 konnte nicht erstellt werden").arg(printerName);
}

int PdfPrintJob::submit(PrintQueue& queue, const QString& printerName, const QString& title,
                        const PrintQueue::Options& options) {
    m_writer.reset(); // finishes the PDF
    if (m_pdf.data().isEmpty())
        throw StationError(notCreatedText(printerName));
    return queue.submit(printerName, m_pdf.data(), title, options);
}
