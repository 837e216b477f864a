#pragma once

#include "PeriodOverview.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QRectF>
#include <QStringList>

class QPainter;

// The overview of a period as one page, painted the same on the screen and on
// paper: a heading with the period, the totals, a bar chart of the tickets per
// day (week, month, year) and one of the arrivals per hour of the day, or
// instead of that the reason the issue log could not be read.
namespace OverviewPage {

// The lines of figures under the heading, as shown.
QStringList FigureLines(const TPeriodOverview::Figures& figures);

// Over all counters of a venue: a line per counter with its total, its days
// with tickets and its busiest day, or why it was not reached.
QStringList CounterLines(const TPeriodOverview::Figures& figures);

// The colours of the counters' parts of a bar and of the legend, in the
// order of the list: a colour of its own for each of `count` counters.
QList<QColor> CounterColours(qsizetype count);

// What a painted page holds where, for the window that shows it and for a
// look at what was drawn.
struct Painted {
    double bottom = 0; // where the page ends; past the area where it needed more room
    QRectF dayChart;   // the two charts' areas; empty where a chart is not drawn
    QRectF hourChart;
    QList<QPair<QString, QColor>> legend; // over all counters: each name and its colour
    QStringList lines;                    // every line of text the page draws beside its charts, in order
};

// The least height a chart keeps, however many counters' lines stand above
// it: the page grows instead (the window lets it scroll).
double MinimumChartHeight(const QPainter& painter);

// For a first day after the last: the line that says so, in place of the
// figures; empty for any other period.
QString ReversedPeriodLine(const TPeriodOverview::Figures& figures);

// "Ankünfte je Stunde", and which days of the period the log covers where
// it misses days with tickets (a log begun later, or ended earlier, than the
// counts in the store).
QString HoursTitle(const TPeriodOverview::Figures& figures);

// Paints the page into `area` (device units); text sizes follow the device's
// resolution, so the page looks alike on a 96-dpi screen and a 1200-dpi PDF.
Painted Paint(QPainter& painter, const QRectF& area, const TPeriodOverview::Figures& figures);

} // namespace OverviewPage
