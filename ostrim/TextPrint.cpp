#include "TextPrint.h"

#include "PdfPrintJob.h"
#include "PrintService.h"
#include "Printers.h"
#include "StationError.h"

#include <QPrinter>
#include <QTextDocument>

#include <memory>

void PrintOnDefaultPrinter(const QTextDocument& text, const QString& title) {
    PrintService service;
    const PrintService::Destinations printers = service.destinations();
    // Ostrim prints only on the default printer: no printer at all is no default.
    if (printers.names.isEmpty())
        throw StationError(Printers::noDefaultText());
    Printers::requireDefault(printers);
    const QString printerName = printers.defaultName;

    // The paper and its printable area as the printer reports them.
    QPrinter target(QPrinter::HighResolution);
    target.setPrinterName(printerName);
    const QPageLayout layout = target.pageLayout();

    PdfPrintJob job;
    QPdfWriter& writer = job.writer();
    writer.setPageLayout(layout);
    writer.setTitle(title);
    const std::unique_ptr<QTextDocument> copy(text.clone());
    copy->print(&writer);
    job.submit(service, printerName, title, {{"media", layout.pageSize().key().toLatin1()}});
}
