#include "PeriodCsv.h"

#include "RegionalDate.h"

#include <functional>

QByteArray TPeriodOverview::CsvField(const QString& text, bool quoted) {
    QString field = text;
    // A spreadsheet would run it as a formula (OWASP's advice on CSV injection).
    if (!field.isEmpty() && QStringLiteral("=+-@").contains(field.front()))
        field.prepend(QLatin1Char('\''));
    QByteArray bytes = field.toUtf8();
    if (quoted || bytes.contains(';') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r'))
        bytes = '"' + bytes.replace("\"", "\"\"") + '"';
    return bytes;
}

QByteArray TPeriodOverview::Csv(const Figures& figures) {
    const bool venue = !figures.counters.empty();
    // A row of the counters' values (empty for one not reached) and the sum.
    const auto row = [&](const QByteArray& first, const std::function<qint64(const Counter&)>& valueOf,
                         qint64 sum) {
        QByteArray line = first;
        if (venue) {
            for (const Counter& counter : figures.counters)
                line += ';' + (counter.reached ? QByteArray::number(valueOf(counter)) : QByteArray());
        }
        return line + ';' + QByteArray::number(sum) + "\r\n";
    };
    // The headings after the first are quoted: Gnumeric takes the
    // separator from the character next to the first quoted field it
    // finds (without one it takes the comma, and a line of ours is one
    // cell); LibreOffice asks or guesses, and reads them the same.
    const auto head = [&](const QString& first, const QString& single) {
        QByteArray line = CsvField(first);
        if (!venue) {
            // One station of several says which it is.
            return line + ';' + CsvField(figures.stationName.isEmpty() ? single : figures.stationName, true) +
                   "\r\n";
        }
        for (const Counter& counter : figures.counters)
            line += ';' + CsvField(counter.name + (counter.reached   ? QString()
                                                   : counter.reading ? QStringLiteral(" (wird noch gelesen)")
                                                                     : QStringLiteral(" (nicht erreichbar)")),
                                   true);
        return line + ";\"Summe\"\r\n";
    };
    QByteArray csv = "\xEF\xBB\xBF";
    csv += head(QStringLiteral("Datum"), QStringLiteral("Marken"));
    RegionalDateSequence key(figures.days.first);
    for (qsizetype i = 0; i < figures.days.size(); ++i) {
        if (i > 0)
            key.stepDay();
        csv += row(
            CsvField(key.key()), [i](const Counter& counter) { return counter.days.counts[size_t(i)]; },
            figures.days.counts[size_t(i)]);
    }
    csv += row(
        "Summe", [](const Counter& counter) { return counter.totals.total; }, figures.totals.total);
    if (figures.hours) {
        csv += "\r\n" + head(QStringLiteral("Stunde"), QStringLiteral("Ankünfte"));
        for (int hour = 0; hour < 24; ++hour)
            csv += row(
                QByteArray::number(hour),
                [hour](const Counter& counter) {
                    return counter.hours ? counter.hours->arrivals[size_t(hour)] : qint64(0);
                },
                figures.hours->arrivals[size_t(hour)]);
        if (figures.hours->unreadable > 0)
            csv += "Zeilen nicht lesbar;" + QByteArray::number(figures.hours->unreadable) + "\r\n";
    }
    if (!figures.ambiguous.isEmpty()) {
        csv += "\r\n";
        for (const QString& note : figures.ambiguous)
            csv += CsvField(note) + "\r\n";
    }
    return csv;
}
