#include "OverviewPage.h"

#include "BarChart.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace {
// The same blue as the first entry of CounterColours: the hour chart always uses it, and the day
// chart of a single station comes out in it as well.
const QColor BarColour(0x00, 0x50, 0xa0);

QFont pageFont(double points, bool bold = false) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// BarChart takes stacks, so each value becomes a stack of one part, and one colour is enough. The
// font set on the painter and the one measured for the layout must be the same, or labels would
// not fit the room laid out for them.
void paintBars(QPainter& painter, const QRectF& area, const QList<qint64>& values, const QStringList& labels,
               const QString& axisName) {
    const QFont small = pageFont(8);
    painter.setFont(small);
    QList<QList<qint64>> stacks;
    stacks.reserve(values.size());
    for (const qint64 value : values)
        stacks.append(QList<qint64>{value});
    BarChart::Paint(painter,
                    BarChart::LayOut(QFontMetricsF(small, painter.device()), area, stacks, labels, axisName),
                    {BarColour});
}
} // namespace

// Empty unless both dates are valid and the first lies after the last; a period of one day, where
// both are equal, is in order. Paint takes a non-empty answer as the sign to show this line
// instead of figures.
QString OverviewPage::ReversedPeriodLine(const TPeriodOverview::Figures& figures) {
    const TPeriodOverview::Days& days = figures.days;
    if (!days.first.isValid() || !days.last.isValid() || days.first <= days.last)
        return {};
    return QStringLiteral("Der erste Tag (%1) liegt nach dem letzten (%2): Der Zeitraum hat keine Tage.")
        .arg(RegionalDate(days.first), RegionalDate(days.last));
}

// Names the log's range only where it misses days that have tickets. Example: tickets from the 2nd
// to the 8th and a log covering the 4th to the 10th give "vom 4. bis 10." in regional form, since
// the 2nd comes before the 4th. With a log from the 2nd on, the plain title stands.
QString OverviewPage::HoursTitle(const TPeriodOverview::Figures& figures) {
    const QString title = QStringLiteral("Ankünfte je Stunde");
    if (!figures.hours)
        return title;
    // The days with tickets, as the totals count them.
    const TPeriodOverview::Days& days = figures.days;
    QDate firstTickets;
    QDate lastTickets;
    for (qsizetype i = 0; i < days.size(); ++i) {
        // Days without tickets are passed over: a log that starts after some empty days at the
        // beginning of the period lacks nothing the totals count.
        if (days.counts[size_t(i)] <= 0)
            continue;
        if (!firstTickets.isValid())
            firstTickets = days.day(i);
        lastTickets = days.day(i);
    }
    if (!firstTickets.isValid())
        return title;
    const auto [from, to] = figures.hours->covered(days.first, days.last);
    // There are tickets in the period, but the log covers none of its days.
    if (!from.isValid())
        return title + QStringLiteral(", aus dem Protokoll: keine Zeile aus diesem Zeitraum");
    // Where the log misses days the totals count, the two would disagree
    // without a word: say which days the hours come from.
    if (firstTickets < from || lastTickets > to)
        return title +
               QStringLiteral(", aus dem Protokoll vom %1 bis %2").arg(RegionalDate(from), RegionalDate(to));
    return title;
}

QStringList OverviewPage::FigureLines(const TPeriodOverview::Figures& figures) {
    const TPeriodOverview::Totals& totals = figures.totals;
    // Large numbers as the regional setting groups them (RegionalLocale), the
    // same decision as for its dates: 1.664.711.
    const QLocale locale = RegionalLocale();
    // The totals say which counters they lack.
    QStringList missing;
    QStringList reading;
    for (const TPeriodOverview::Counter& counter : figures.counters) {
        if (counter.reading)
            reading.append(counter.name);
        else if (!counter.reached)
            missing.append(counter.name);
    }
    QStringList lacking;
    if (!missing.isEmpty())
        lacking.append(QStringLiteral("ohne %1: nicht erreichbar").arg(missing.join(QStringLiteral(", "))));
    if (!reading.isEmpty())
        lacking.append(QStringLiteral("ohne %1: wird noch gelesen").arg(reading.join(QStringLiteral(", "))));
    const QString without =
        lacking.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(lacking.join(QStringLiteral("; ")));
    QStringList lines{
        QStringLiteral("Marken im Zeitraum: %1%2").arg(locale.toString(totals.total), without),
        QStringLiteral("Tage mit Marken: %1").arg(locale.toString(totals.daysWithTickets)),
        QStringLiteral("Durchschnitt je Tag mit Marken: %1")
            .arg(locale.toString(totals.averagePerDayWithTickets, 'f', 1)),
    };
    if (totals.busiestDay.isValid())
        lines.append(QStringLiteral("Stärkster Tag: %1 mit %2 Marken")
                         .arg(RegionalDate(totals.busiestDay), locale.toString(totals.busiestCount)));
    else
        lines.append(QStringLiteral("Stärkster Tag: –"));
    return lines;
}

// Gives at least one colour, also for a count of zero, because a single station has no counters
// yet its bars need a colour. A counter's colour depends on its position alone: adding one at the
// end leaves the others as they were.
QList<QColor> OverviewPage::CounterColours(qsizetype count) {
    // Thirty colours a person tells apart in thin stacked bars, on screen and
    // on paper: the station's blue first, then chosen from the sRGB colours
    // of lightness 25 to 78 (none too pale on white) so that the smallest
    // CIEDE2000 distance between any two of them is as large as a search
    // found (greedy, then improved one colour at a time): 18.8. The earlier
    // hues a golden angle apart came as close as 3.0.
    static const QRgb Distinct[] = {
        0x0050a0, 0xaacc00, 0xff5500, 0x334400, 0xff77ff, 0x00ccff, 0x992244, 0x888877, 0xaa2299, 0x663300,
        0x005555, 0xeeaa33, 0xaabbff, 0x00cc99, 0xffaaaa, 0xff0055, 0x007733, 0x777788, 0x996600, 0xbb0000,
        0x888800, 0x0088dd, 0x009999, 0x444444, 0x553355, 0xaa7766, 0xbb7799, 0x4400ff, 0x8866ff, 0x11aa11};
    QList<QColor> colours;
    for (const QRgb rgb : Distinct)
        colours.append(QColor(rgb));
    // Beyond those (a venue of more than thirty counters), hues a golden
    // angle apart, in three lightnesses by turns.
    for (qsizetype i = colours.size(); i < count; ++i) {
        // Entry 30, the first one here, gets 4125 % 360 = hue 165 at value 140; entry 31 gets hue
        // 302 at 185, entry 32 hue 80 at 230. Then the values start again at 140.
        const int hue = int(double(i) * 137.508) % 360;
        const int value = 140 + int(i % 3) * 45;
        colours.append(QColor::fromHsv(hue, 200, value));
    }
    // The table is always filled whole, so a smaller count is cut to its length here.
    return colours.mid(0, qMax(count, qsizetype(1)));
}

QStringList OverviewPage::CounterLines(const TPeriodOverview::Figures& figures) {
    const QLocale locale = RegionalLocale();
    QStringList lines;
    for (const TPeriodOverview::Counter& counter : figures.counters) {
        if (counter.reading) {
            lines.append(QStringLiteral("%1: wird noch gelesen …").arg(counter.name));
            continue;
        }
        if (!counter.reached) {
            lines.append(counter.reason.isEmpty()
                             ? QStringLiteral("%1: nicht erreichbar").arg(counter.name)
                             : QStringLiteral("%1: nicht erreichbar (%2)").arg(counter.name, counter.reason));
            continue;
        }
        const TPeriodOverview::Totals& totals = counter.totals;
        QString line = QStringLiteral("%1: %2 %3, %4 %5")
                           .arg(counter.name, locale.toString(totals.total),
                                totals.total == 1 ? QStringLiteral("Marke") : QStringLiteral("Marken"),
                                locale.toString(totals.daysWithTickets),
                                totals.daysWithTickets == 1 ? QStringLiteral("Tag mit Marken")
                                                            : QStringLiteral("Tage mit Marken"));
        if (totals.busiestDay.isValid())
            line += QStringLiteral(", stärkster Tag %1 mit %2")
                        .arg(RegionalDate(totals.busiestDay), locale.toString(totals.busiestCount));
        lines.append(line);
    }
    return lines;
}

double OverviewPage::MinimumChartHeight(const QPainter& painter) {
    return 14 * QFontMetricsF(pageFont(8), painter.device()).height();
}

OverviewPage::Painted OverviewPage::Paint(QPainter& painter, const QRectF& area,
                                          const TPeriodOverview::Figures& figures) {
    Painted painted;
    painter.save();
    painter.setPen(Qt::black);
    double y = area.top();
    // A line of text, wrapped at the page's edge where it is longer.
    const auto textLine = [&](const QFont& font, const QString& text) {
        painter.setFont(font);
        const QFontMetricsF metrics(font, painter.device());
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        const QRectF box =
            metrics.boundingRect(QRectF(area.left(), y, area.width(), area.height()), flags, text);
        painter.drawText(QRectF(area.left(), y, area.width(), box.height()), flags, text);
        y += qMax(box.height(), metrics.height());
        painted.lines.append(text);
    };

    QString heading = QStringLiteral("Übersicht");
    if (figures.days.first.isValid())
        heading +=
            QStringLiteral(" %1 – %2").arg(RegionalDate(figures.days.first), RegionalDate(figures.days.last));
    if (!figures.stationName.isEmpty())
        heading += QStringLiteral(", ") + figures.stationName;
    textLine(pageFont(13, true), heading);
    y += QFontMetricsF(pageFont(6), painter.device()).height();
    if (figures.reading) {
        textLine(pageFont(10), QStringLiteral("Die Daten der Station werden noch gelesen …"));
        painter.restore();
        painted.bottom = y;
        return painted;
    }
    if (!figures.reached) {
        textLine(pageFont(10),
                 figures.reason.isEmpty()
                     ? QStringLiteral("Die Station ist nicht erreichbar.")
                     : QStringLiteral("Die Station ist nicht erreichbar: %1").arg(figures.reason));
        painter.restore();
        painted.bottom = y;
        return painted;
    }
    if (const QString reversed = ReversedPeriodLine(figures); !reversed.isEmpty()) {
        // No figures for a period that has no days: a page of zeros would
        // look like an evening without guests.
        textLine(pageFont(10), reversed);
        painter.restore();
        painted.bottom = y;
        return painted;
    }
    for (const QString& line : FigureLines(figures))
        textLine(pageFont(10), line);
    const bool venue = !figures.counters.empty();
    if (venue) {
        y += QFontMetricsF(pageFont(5), painter.device()).height();
        for (const QString& line : CounterLines(figures))
            textLine(pageFont(9), line);
        for (const QString& note : figures.notes)
            textLine(pageFont(9), note);
    }
    // Tickets counted on one of two days their key may name: said under the
    // figures that count them.
    for (const QString& note : figures.ambiguous)
        textLine(pageFont(9), note);
    y += QFontMetricsF(pageFont(8), painter.device()).height();

    // Half of what is left for each chart, but never less than a readable
    // chart: many counters' lines make the page longer instead.
    const double minimum = MinimumChartHeight(painter);
    const double chartHeight = qMax((area.bottom() - y) / 2, minimum);
    const double titleHeight = QFontMetricsF(pageFont(10, true), painter.device()).height();
    const QList<QColor> colours = CounterColours(qsizetype(figures.counters.size()));

    QList<QList<qint64>> dayStacks;
    QStringList dayLabels;
    for (const TPeriodOverview::Bar& bar : figures.bars) {
        dayStacks.append(venue ? QList<qint64>(bar.parts.begin(), bar.parts.end())
                               : QList<qint64>{bar.count});
        dayLabels.append(bar.label);
    }
    const QString unit = TPeriodOverview::UnitName(figures.unit);
    const double chartTop = y;
    textLine(pageFont(10, true), QStringLiteral("Marken je %1").arg(unit));
    if (venue) {
        // The legend: each counter's colour and name, in the order of the stack.
        const QFont small = pageFont(8);
        painter.setFont(small);
        const QFontMetricsF metrics(small, painter.device());
        const double box = metrics.ascent() * 0.8;
        double x = area.left();
        for (size_t i = 0; i < figures.counters.size(); ++i) {
            const QString& name = figures.counters[i].name;
            const double width = box + metrics.averageCharWidth() / 2 + metrics.horizontalAdvance(name);
            if (x > area.left() && x + width > area.right()) {
                x = area.left();
                y += metrics.height();
            }
            const QColor colour = colours[qMin(qsizetype(i), colours.size() - 1)];
            painter.fillRect(QRectF(x, y + (metrics.height() - box) / 2, box, box), colour);
            painted.legend.append({name, colour});
            painter.drawText(QRectF(x + box + metrics.averageCharWidth() / 2, y, width, metrics.height()),
                             Qt::AlignLeft | Qt::AlignTop, name);
            x += width + 2 * metrics.averageCharWidth();
        }
        y += metrics.height();
    }
    const QFont small = pageFont(8);
    painter.setFont(small);
    painted.dayChart =
        QRectF(area.left(), y, area.width(), qMax(chartTop + chartHeight - titleHeight / 2 - y, minimum));
    BarChart::Paint(painter,
                    BarChart::LayOut(QFontMetricsF(small, painter.device()), painted.dayChart, dayStacks,
                                     dayLabels, unit),
                    colours);
    y = qMax(chartTop + chartHeight, painted.dayChart.bottom() + titleHeight / 2);

    textLine(pageFont(10, true), HoursTitle(figures));
    if (!figures.hours) {
        textLine(pageFont(10), figures.logError);
    } else {
        QList<qint64> hourValues;
        QStringList hourLabels;
        for (int hour = 0; hour < 24; ++hour) {
            hourValues.append(figures.hours->arrivals[size_t(hour)]);
            hourLabels.append(QString::number(hour));
        }
        QStringList notes;
        if (figures.hours->unreadable > 0) {
            const qint64 unreadable = figures.hours->unreadable;
            notes.append(
                unreadable == 1
                    ? QStringLiteral("1 Zeile nicht lesbar")
                    : QStringLiteral("%1 Zeilen nicht lesbar").arg(RegionalLocale().toString(unreadable)));
        }
        // Over all counters, the logs that could not be read are named.
        if (venue && !figures.logError.isEmpty())
            notes.append(QStringLiteral("Ohne die Protokolle von %1").arg(figures.logError));
        const double noteHeight = notes.isEmpty() ? 0 : titleHeight * 1.2;
        painted.hourChart =
            QRectF(area.left(), y, area.width(), qMax(area.bottom() - y - noteHeight, minimum));
        paintBars(painter, painted.hourChart, hourValues, hourLabels, QStringLiteral("Stunde"));
        y = painted.hourChart.bottom();
        if (!notes.isEmpty()) {
            textLine(pageFont(9), notes.join(QStringLiteral("; ")));
        }
    }
    painter.restore();
    painted.bottom = y;
    return painted;
}
