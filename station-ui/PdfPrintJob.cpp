/*
 * Lets the caller paint into a PDF in a temporary folder and then passes that file to the print
 * service. The folder goes with this object, and submit() ends the drawing: writer() must not be
 * used after it.
 */
#include "PdfPrintJob.h"

#include "StationError.h"

#include <QFileInfo>

PdfPrintJob::PdfPrintJob()
    : m_file(m_folder.filePath(QStringLiteral("job.pdf")))
    , m_writer(std::make_unique<QPdfWriter>(m_file)) {
    m_writer->setResolution(1200);
}

QString PdfPrintJob::notCreatedText(const QString& printerName) {
    return QStringLiteral("Der Druckauftrag für %1 konnte nicht erstellt werden").arg(printerName);
}

int PdfPrintJob::submit(PrintService& service, const QString& printerName, const QString& title,
                        const PrintService::Options& options) {
    m_writer.reset(); // closes the file
    // A missing file also counts as size 0.
    if (!m_folder.isValid() || QFileInfo(m_file).size() == 0)
        throw StationError(notCreatedText(printerName));
    return service.submit(printerName, m_file, title, options);
}
