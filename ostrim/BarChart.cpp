/*
 * Turns stacks of values into rectangles and text boxes, and draws them in a second step. LayOut
 * does all the measuring with the given font metrics and hands back a Layout; Paint only reads it,
 * so the painter needs the same font for the texts to fit their boxes. If the area leaves no room
 * for a plot, LayOut returns before adding bars or texts and Paint draws nothing.
 */
#include "BarChart.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

BarChart::Layout BarChart::LayOut(const QFontMetricsF& metrics, const QRectF& area,
                                  const QList<QList<qint64>>& stacks, const QStringList& labels,
                                  const QString& axisName, const QLocale& locale) {
    Layout layout;
    const double lineHeight = metrics.height();
    const double gap = metrics.averageCharWidth();
    for (const QList<qint64>& stack : stacks) {
        // Negative values count as 0, here and in the part heights below, so a stack's parts add
        // up to its total: {3, -2, 5} gives 8.
        qint64 total = 0;
        for (const qint64 value : stack)
            total += qMax<qint64>(0, value);
        layout.highest = qMax(layout.highest, total);
    }
    const QString highestText = locale.toString(layout.highest);
    const QString zeroText = locale.toString(0);
    const double valueWidth =
        qMax(metrics.horizontalAdvance(highestText), metrics.horizontalAdvance(zeroText));
    const double axisX = area.left() + valueWidth + gap;
    // Below the plot: the labels, then the axis name, each a line high.
    layout.plot = QRectF(QPointF(axisX, area.top() + lineHeight / 2),
                         QPointF(area.right() - gap, area.bottom() - 2 * lineHeight - lineHeight / 2));
    const QRectF& plot = layout.plot;
    if (plot.width() <= 0 || plot.height() <= 0)
        return layout;

    // The box is a line high and centred on centreY; the half line kept free above the plot holds
    // the upper half of the top value.
    const auto valueText = [&](double centreY, const QString& text) {
        layout.texts.append({QRectF(area.left(), centreY - lineHeight / 2, valueWidth, lineHeight), text,
                             int(Qt::AlignRight | Qt::AlignVCenter)});
    };
    valueText(plot.bottom(), zeroText);
    // An empty chart has one value to name: its 0.
    if (layout.highest > 0)
        valueText(plot.top(), highestText);

    const qsizetype count = stacks.size();
    if (count > 0) {
        // With a plot 320 wide, 4 bars get slots of 80 and are 20 wide (320 / 16, less than 64);
        // 40 bars get slots of 8 and are 6.4 wide. The cap applies up to 12 bars.
        const double slot = plot.width() / double(count);
        // A few bars stay slim rather than filling the chart.
        const double barWidth = qMin(slot * 0.8, plot.width() / 16);
        // Starts one gap before the plot, so the first label needs no space to its left.
        double labelsEnd = plot.left() - gap; // where the last label drawn ends
        for (qsizetype i = 0; i < count; ++i) {
            const double left = plot.left() + double(i) * slot + (slot - barWidth) / 2;
            QList<QRectF> parts;
            double base = plot.bottom();
            for (const qint64 value : stacks[i]) {
                // With a plot 100 high and a highest stack of 8, {3, -2, 5} gives heights 37.5, 0
                // and 62.5. A part of height 0 keeps its place in the list, because Paint picks
                // the colour by index. When all values are 0, the test avoids a division by zero.
                const double height = layout.highest > 0 ? plot.height() * double(qMax<qint64>(0, value)) /
                                                               double(layout.highest)
                                                         : 0;
                parts.append(QRectF(left, base - height, barWidth, height));
                base -= height;
            }
            layout.parts.append(parts);

            if (i >= labels.size())
                continue;
            // Under its bar, kept within the plot's width, and only where it
            // keeps a character's width from the label before.
            const double width = metrics.horizontalAdvance(labels[i]);
            const double centre = plot.left() + (double(i) + 0.5) * slot;
            // std::clamp needs an upper bound not below the lower one; the qMax ensures that when
            // a label is wider than the plot, which then starts at the left edge.
            const double boxLeft =
                std::clamp(centre - width / 2, plot.left(), qMax(plot.left(), plot.right() - width));
            if (boxLeft < labelsEnd + gap)
                continue;
            layout.texts.append({QRectF(boxLeft, plot.bottom() + lineHeight / 2, width, lineHeight),
                                 labels[i], int(Qt::AlignHCenter | Qt::AlignTop)});
            // Moves on only for a label that was placed, so a skipped one takes no room from the
            // next.
            labelsEnd = boxLeft + width;
        }
    }
    // The labels fill the space from 0.5 to 1.5 lines below the plot, the axis name that from 1.5
    // to 2.5, which ends at the area's bottom.
    layout.texts.append({QRectF(plot.left(), plot.bottom() + lineHeight * 1.5, plot.width(), lineHeight),
                         axisName, int(Qt::AlignHCenter | Qt::AlignTop)});
    return layout;
}

void BarChart::Paint(QPainter& painter, const Layout& layout, const QList<QColor>& colours) {
    if (layout.plot.width() <= 0 || layout.plot.height() <= 0)
        return;
    for (const QList<QRectF>& parts : layout.parts) {
        for (qsizetype i = 0; i < parts.size(); ++i)
            painter.fillRect(parts[i],
                             colours.isEmpty() ? QColor(Qt::black) : colours[qMin(i, colours.size() - 1)]);
    }
    // A pen of width 0 is cosmetic: one pixel wide at any scale of the painter. The axes come
    // after the bars and so lie over their edges.
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(layout.plot.bottomLeft(), layout.plot.bottomRight());
    painter.drawLine(layout.plot.bottomLeft(), layout.plot.topLeft());
    for (const Text& text : layout.texts)
        painter.drawText(text.box, text.alignment, text.text);
}
