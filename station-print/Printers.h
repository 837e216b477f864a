#pragma once

#include "PrintQueue.h"

#include <QString>

// The rules both programs apply to the printer list.
namespace Printers {

// With printers installed but none marked as the default, fail with
// "Zur Zeit ist kein Standarddrucker gewählt".
void requireDefault(const PrintQueue::Destinations& destinations);

QString noDefaultText();
// A printer index beyond the installed printers.
QString outOfRangeText();

} // namespace Printers
