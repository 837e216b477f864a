#pragma once

#include <QString>
#include <QStringList>

// The installed printers as the print system (CUPS) lists them.
namespace Printers {

// The installed printers in the order of Qt's printer list (CUPS: queue names
// in alphabetical order).
QStringList installed();

// The system's default printer; empty when none is marked as the default.
QString defaultName();

// With printers installed but none marked as the default, Qt would take the
// alphabetically first: fail with "Zur Zeit ist kein Standarddrucker gewählt".
void requireDefault(const QStringList& installedPrinters);

QString noDefaultText();

// Whether the print server answers at all: an empty printer list from a
// server that is down is a failure, not "no printer installed".
bool serverReachable();
QString serverDownText();

} // namespace Printers
