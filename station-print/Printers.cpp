/*
 * Checks the default printer against the installed ones: an empty list passes, while a default
 * that is blank or not in the list throws StationError.
 */
#include "Printers.h"

#include "StationError.h"

QString Printers::noDefaultText() {
    return QStringLiteral("Zur Zeit ist kein Standarddrucker gewählt");
}

QString Printers::outOfRangeText() {
    return QStringLiteral("Druckerindex außerhalb des zulässigen Bereichs");
}

void Printers::requireDefault(const PrintQueue::Destinations& destinations) {
    if (destinations.names.isEmpty())
        return;
    if (destinations.defaultName.isEmpty() || !destinations.names.contains(destinations.defaultName))
        throw StationError(noDefaultText());
}
