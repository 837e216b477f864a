#include "PdfPrintJob.h"

#include "StationError.h"

#include <QFileInfo>

#include <cups/cups.h>

PdfPrintJob::PdfPrintJob()
    : m_file(m_folder.filePath(QStringLiteral("job.pdf")))
    , m_printer(QPrinter::HighResolution) {
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setOutputFileName(m_file);
}

QString PdfPrintJob::notCreatedText(const QString& printerName) {
    return QStringLiteral("Der Druckauftrag für %1 konnte nicht erstellt werden").arg(printerName);
}

int PdfPrintJob::submit(const QString& printerName, const QString& title, const Options& options) {
    if (!m_folder.isValid() || QFileInfo(m_file).size() == 0)
        throw StationError(notCreatedText(printerName));

    QList<cups_option_t> cupsOptions;
    cupsOptions.reserve(options.size());
    for (const auto& option : options)
        cupsOptions.append(cups_option_t{const_cast<char*>(option.first.constData()),
                                         const_cast<char*>(option.second.constData())});
    const int job =
        cupsPrintFile2(CUPS_HTTP_DEFAULT, printerName.toLocal8Bit().constData(),
                       QFile::encodeName(m_file).constData(), title.toLocal8Bit().constData(),
                       int(cupsOptions.size()), cupsOptions.isEmpty() ? nullptr : cupsOptions.data());
    if (job <= 0) {
        throw StationError(QStringLiteral("Der Druckauftrag wurde von %1 nicht angenommen (%2)")
                               .arg(printerName, QString::fromLocal8Bit(cupsLastErrorString())));
    }
    return job;
}
