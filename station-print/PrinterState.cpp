#include "PrinterState.h"

namespace {
// The reasons that keep a printer from printing, in the words an operator
// uses. A reason may carry "-error", "-warning" or "-report"; only errors
// (and reasons without a suffix) hold jobs.
struct ReasonText {
    const char* keyword;
    const char* text;
};
constexpr ReasonText ReasonTexts[] = {
    {"media-empty", "kein Papier"},
    {"media-needed", "kein Papier"},
    {"media-jam", "Papierstau"},
    {"door-open", "eine Klappe ist offen"},
    {"cover-open", "eine Klappe ist offen"},
    {"input-tray-missing", "das Papierfach fehlt"},
    {"output-area-full", "die Ablage ist voll"},
    {"toner-empty", "kein Toner"},
    {"marker-supply-empty", "keine Tinte oder kein Toner"},
    {"offline", "nicht verbunden"},
    {"timed-out", "antwortet nicht"},
    {"shutdown", "ausgeschaltet"},
};

// The reason without its suffix, when it is one that holds jobs.
QString holding(const QString& reason) {
    if (reason.endsWith(QLatin1String("-warning")) || reason.endsWith(QLatin1String("-report")))
        return {};
    return reason.endsWith(QLatin1String("-error")) ? reason.chopped(6) : reason;
}
} // namespace

QString PrinterState::holdReason() const {
    QStringList texts;
    for (const QString& reason : reasons) {
        const QString keyword = holding(reason);
        for (const ReasonText& known : ReasonTexts) {
            const QString text = QString::fromUtf8(known.text);
            if (keyword == QLatin1String(known.keyword) && !texts.contains(text))
                texts.append(text);
        }
    }
    if (!texts.isEmpty() || kind != Kind::Stopped)
        return texts.join(QStringLiteral(", "));
    // Stopped for no reason the printer gave: by hand ("paused"), with the
    // words of whoever stopped it where there are any ("Paused" is the print
    // server's own).
    if (!message.isEmpty() && message != QLatin1String("Paused"))
        return message;
    if (reasons.contains(QLatin1String("paused")))
        return QStringLiteral("in der Druckerverwaltung angehalten");
    return {};
}

QString PrinterState::holdText(const QString& printerName) const {
    const QString reason = holdReason();
    if (kind == Kind::Stopped)
        return reason.isEmpty()
                   ? QStringLiteral("Der Drucker %1 ist angehalten").arg(printerName)
                   : QStringLiteral("Der Drucker %1 ist angehalten: %2").arg(printerName, reason);
    if (!reason.isEmpty())
        return QStringLiteral("Der Drucker %1 meldet: %2").arg(printerName, reason);
    return {};
}
