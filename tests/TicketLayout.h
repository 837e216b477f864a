#pragma once

// The ticket's layout read back from its PDF: the venue line, the date and the
// number, each centred on the band's centre line 39.90 mm from the paper's
// left edge, with their baselines where the layout puts them, and nothing
// else on the page.

#include "PdfFacts.h"

#include <QString>

namespace TicketLayout {

// Liberation Sans and Arial: ascent 0.905 of the em.
constexpr double Ascent = 0.905;

// What is wrong with the ticket in `file`; empty when it is right.
inline QString problem(const QString& file, const QString& dateKey, const QString& number) {
    const PdfFacts pdf = readPdf(file);
    struct Expected {
        QString text;
        double topMm;
        double points;
    };
    const QList<Expected> lines{
        {QStringLiteral("Eishalle Brammelsee"), 17.94, 12}, {dateKey, 23.23, 10}, {number, 29.84, 48}};
    const QList<InkBand> bands = inkBands(file);
    if (bands.size() != lines.size())
        return QStringLiteral("%1 lines of ink, not %2").arg(bands.size()).arg(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto box = pdf.line(lines[i].text);
        if (!box)
            return QStringLiteral("'%1' not on the ticket: %2").arg(lines[i].text, pdf.text);
        // Horizontally the advance box of the line, which is what is centred.
        const double centreMm = (box->xMin + box->xMax) / 2 * MmPerPt;
        if (qAbs(centreMm - 39.90) > 0.5)
            return QStringLiteral("%1 centred at %2 mm").arg(lines[i].text).arg(centreMm);
        // Vertically the baseline, the bottom of the ink of these glyphs without descenders.
        const double baselineMm = lines[i].topMm + Ascent * lines[i].points * MmPerPt;
        if (qAbs(bands[i].bottomMm - baselineMm) > 0.5)
            return QStringLiteral("%1: baseline at %2 mm, expected %3 mm")
                .arg(lines[i].text)
                .arg(bands[i].bottomMm)
                .arg(baselineMm);
    }
    if (pdf.words.size() != 4)
        return QStringLiteral("%1 words on the ticket: %2").arg(pdf.words.size()).arg(pdf.text);
    return {};
}

} // namespace TicketLayout
