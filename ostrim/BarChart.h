#pragma once

#include "RegionalDate.h"

#include <QColor>
#include <QList>
#include <QLocale>
#include <QRectF>
#include <QString>
#include <QStringList>

class QFontMetricsF;
class QPainter;

// A bar chart of the overview, laid out before it is painted, so that where
// each text stands can be checked: no text runs into another or into an
// axis, and an empty chart names its 0 once.
//
// Each bar is a stack of parts (one per counter of a venue, or one alone),
// drawn from the axis up in the order given.
namespace BarChart {

struct Text {
    QRectF box;
    QString text;
    int alignment; // Qt::Alignment
};

struct Layout {
    QRectF plot;                // the area between the axes
    QList<QList<QRectF>> parts; // per bar, its stacked parts from the axis up
    QList<Text> texts;          // values on the left, labels below, the axis name
    qint64 highest = 0;         // the tallest stack
};

// Lays out the stacks (values per bar, per part) over `area`. The tallest
// stack's total and 0 stand left of the upright axis, in the locale's digit
// grouping; a label under every bar that has room for one, none running into
// the next; the axis named below the labels.
Layout LayOut(const QFontMetricsF& metrics, const QRectF& area, const QList<QList<qint64>>& stacks,
              const QStringList& labels, const QString& axisName, const QLocale& locale = RegionalLocale());

// Paints a layout: the parts in their colours (the last colour for parts
// beyond the list), the axes and the texts in black.
void Paint(QPainter& painter, const Layout& layout, const QList<QColor>& colours);

} // namespace BarChart
