/*
 * Answers questions about the installed printers through Qt, and about the server by opening a
 * CUPS connection directly. requireDefault() checks a list that the caller has already fetched,
 * but looks up the default name afresh.
 */
#include "Printers.h"

#include "StationError.h"

#include <QPrinterInfo>

#include <cups/cups.h>

QStringList Printers::installed() {
    return QPrinterInfo::availablePrinterNames();
}

QString Printers::defaultName() {
    return QPrinterInfo::defaultPrinterName();
}

QString Printers::noDefaultText() {
    return QStringLiteral("Zur Zeit ist kein Standarddrucker gewählt");
}

void Printers::requireDefault(const QStringList& installedPrinters) {
    // No printers at all is not this check's failure.
    if (installedPrinters.isEmpty())
        return;
    const QString name = defaultName();
    // A default that is not in the given list counts as none.
    if (name.isEmpty() || !installedPrinters.contains(name))
        throw StationError(noDefaultText());
}

bool Printers::serverReachable() {
    // Blocks for up to 5000 ms; connecting is the whole test, no request is sent.
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http)
        return false;
    httpClose(http);
    return true;
}

QString Printers::serverDownText() {
    return QStringLiteral("Der Druckdienst ist nicht erreichbar");
}
