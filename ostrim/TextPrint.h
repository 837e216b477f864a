#pragma once

#include <QString>

class QTextDocument;

// Prints a text as one job with the given title on the system's default
// printer, laid out over the printable area of its paper, as many pages as it
// needs. Raises StationError when there is no default printer or the print
// system does not take the job.
void PrintOnDefaultPrinter(const QTextDocument& text, const QString& title);
