#include "TextPrint.h"

#include "PdfPrintJob.h"
#include "Printers.h"
#include "StationError.h"

#include <QPrinter>
#include <QTextDocument>

#include <memory>

void PrintOnDefaultPrinter(const QTextDocument& text, const QString& title) {
    const QStringList installed = Printers::installed();
    if (installed.isEmpty() && !Printers::serverReachable())
        throw StationError(Printers::serverDownText());
    // Ostrim prints only on the default printer: no printer at all is no default.
    if (installed.isEmpty())
        throw StationError(Printers::noDefaultText());
    Printers::requireDefault(installed);
    const QString printerName = Printers::defaultName();

    // The paper and its printable area as the printer reports them.
    QPrinter target(QPrinter::HighResolution);
    target.setPrinterName(printerName);
    const QPageLayout layout = target.pageLayout();

    PdfPrintJob job;
    QPrinter& printer = job.printer();
    printer.setPageLayout(layout);
    printer.setDocName(title);
    const std::unique_ptr<QTextDocument> copy(text.clone());
    copy->print(&printer);
    job.submit(printerName, title, {{"media", layout.pageSize().key().toLatin1()}});
}
