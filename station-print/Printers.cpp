#include "Printers.h"

#include "StationError.h"

QString Printers::noDefaultText() {
    return QStringLiteral("Zur Zeit ist kein Standarddrucker gewählt");
}

void Printers::requireDefault(const PrintQueue::Destinations& destinations) {
    if (destinations.names.isEmpty())
        return;
    if (destinations.defaultName.isEmpty() || !destinations.names.contains(destinations.defaultName))
        throw StationError(noDefaultText());
}
