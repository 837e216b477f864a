#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPrinter>
#include <QString>
#include <QTemporaryDir>

// One print job: drawn with QPainter on a QPrinter that writes PDF into a
// temporary file, then handed to CUPS with cupsPrintFile2. CUPS answers with
// the job id, which confirms that the print system took the job; Qt's own
// CUPS engine drops that answer, so a refused job would pass silently.
class PdfPrintJob {
public:
    using Options = QList<QPair<QByteArray, QByteArray>>;

    PdfPrintJob();

    // The printer to draw on: PDF output into the job's file.
    QPrinter& printer() { return m_printer; }

    // Hands the drawn file to the queue and returns the CUPS job id. Raises
    // StationError when the print system does not take the job.
    int submit(const QString& printerName, const QString& title, const Options& options);

    static QString notCreatedText(const QString& printerName);

private:
    QTemporaryDir m_folder;
    QString m_file;
    QPrinter m_printer;
};
