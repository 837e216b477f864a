#pragma once

#include <QFont>
#include <QString>

// Prints a plain text as one job with the given title on the system's
// default printer: in the given font, laid out over the whole printable area
// of each page with no margins of its own, line after line and page after
// page, lines too long for the page wrapped; nothing else on the pages.
// Raises StationError when there is no default printer or the print system
// does not take the job.
void PrintOnDefaultPrinter(const QString& text, const QFont& font, const QString& title);
