#include "OverviewPage.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace {
const QColor BarColour(0x00, 0x50, 0xa0);

QFont pageFont(double points, bool bold = false) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Bars of `values` over `area`, the highest value named at the top of the
// axis, a label under every bar that has room for one, the axis named below.
void paintBars(QPainter& painter, const QRectF& area, const QList<qint64>& values, const QStringList& labels,
               const QString& axisName) {
    const QFont small = pageFont(8);
    painter.setFont(small);
    const QFontMetricsF metrics(small, painter.device());
    const double labelHeight = metrics.height();
    qint64 highest = 0;
    for (const qint64 value : values)
        highest = qMax(highest, value);
    const QString highestText = QString::number(highest);
    const double axisX = area.left() + metrics.horizontalAdvance(highestText) + metrics.averageCharWidth();
    const QRectF plot(QPointF(axisX, area.top() + labelHeight / 2),
                      QPointF(area.right(), area.bottom() - 2 * labelHeight - labelHeight / 2));
    if (plot.width() <= 0 || plot.height() <= 0)
        return;

    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawText(QRectF(area.left(), plot.top() - labelHeight / 2, axisX - area.left() - 1, labelHeight),
                     Qt::AlignRight | Qt::AlignVCenter, highestText);
    painter.drawText(
        QRectF(area.left(), plot.bottom() - labelHeight / 2, axisX - area.left() - 1, labelHeight),
        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));

    const qsizetype count = values.size();
    if (count > 0) {
        const double slot = plot.width() / double(count);
        // A few bars stay slim rather than filling the chart.
        const double barWidth = qMin(slot * 0.8, plot.width() / 16);
        double widestLabel = 0;
        for (const QString& label : labels)
            widestLabel = qMax(widestLabel, metrics.horizontalAdvance(label));
        const qsizetype every =
            qMax<qsizetype>(1, qsizetype(std::ceil((widestLabel + metrics.averageCharWidth()) / slot)));
        for (qsizetype i = 0; i < count; ++i) {
            const double height = highest > 0 ? plot.height() * double(values[i]) / double(highest) : 0;
            const QRectF bar(plot.left() + i * slot + (slot - barWidth) / 2, plot.bottom() - height, barWidth,
                             height);
            painter.fillRect(bar, BarColour);
            if (i % every == 0 && i < labels.size())
                painter.drawText(QRectF(plot.left() + i * slot + slot / 2 - widestLabel, plot.bottom() + 1,
                                        2 * widestLabel, labelHeight),
                                 Qt::AlignHCenter | Qt::AlignTop, labels[i]);
        }
    }
    painter.drawText(QRectF(plot.left(), plot.bottom() + labelHeight + 1, plot.width(), labelHeight),
                     Qt::AlignHCenter | Qt::AlignTop, axisName);
}
} // namespace

QStringList OverviewPage::FigureLines(const TPeriodOverview::Figures& figures) {
    const TPeriodOverview::Totals& totals = figures.totals;
    const QLocale german(QLocale::German, QLocale::Germany);
    QStringList lines{
        QStringLiteral("Marken im Zeitraum: %1").arg(totals.total),
        QStringLiteral("Tage mit Marken: %1").arg(totals.daysWithTickets),
        QStringLiteral("Durchschnitt je Tag mit Marken: %1")
            .arg(german.toString(totals.averagePerDayWithTickets, 'f', 1)),
    };
    if (totals.busiestDay.isValid())
        lines.append(QStringLiteral("Stärkster Tag: %1 mit %2 Marken")
                         .arg(DateKey(totals.busiestDay))
                         .arg(totals.busiestCount));
    else
        lines.append(QStringLiteral("Stärkster Tag: –"));
    return lines;
}

void OverviewPage::Paint(QPainter& painter, const QRectF& area, const TPeriodOverview::Figures& figures) {
    painter.save();
    painter.setPen(Qt::black);
    double y = area.top();
    const auto textLine = [&](const QFont& font, const QString& text) {
        painter.setFont(font);
        const QFontMetricsF metrics(font, painter.device());
        painter.drawText(QRectF(area.left(), y, area.width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         text);
        y += metrics.height();
    };

    const QString period =
        figures.days.first.isValid()
            ? QStringLiteral("%1 – %2").arg(DateKey(figures.days.first), DateKey(figures.days.last))
            : QString();
    textLine(pageFont(13, true), QStringLiteral("Übersicht %1").arg(period));
    y += QFontMetricsF(pageFont(6), painter.device()).height();
    for (const QString& line : FigureLines(figures))
        textLine(pageFont(10), line);
    y += QFontMetricsF(pageFont(8), painter.device()).height();

    const double chartHeight = (area.bottom() - y) / 2;
    const double titleHeight = QFontMetricsF(pageFont(10, true), painter.device()).height();

    QList<qint64> dayValues;
    QStringList dayLabels;
    for (const TPeriodOverview::Bar& bar : figures.bars) {
        dayValues.append(bar.count);
        dayLabels.append(bar.label);
    }
    const QString unit = TPeriodOverview::UnitName(figures.unit);
    textLine(pageFont(10, true), QStringLiteral("Marken je %1").arg(unit));
    paintBars(painter, QRectF(area.left(), y, area.width(), chartHeight - titleHeight * 1.5), dayValues,
              dayLabels, unit);
    y += chartHeight - titleHeight;

    textLine(pageFont(10, true), QStringLiteral("Ankünfte je Stunde"));
    if (!figures.hours) {
        textLine(pageFont(10), figures.logError);
    } else {
        QList<qint64> hourValues;
        QStringList hourLabels;
        for (int hour = 0; hour < 24; ++hour) {
            hourValues.append(figures.hours->arrivals[size_t(hour)]);
            hourLabels.append(QString::number(hour));
        }
        const double noteHeight = figures.hours->unreadable > 0 ? titleHeight : 0;
        paintBars(painter, QRectF(area.left(), y, area.width(), area.bottom() - y - noteHeight), hourValues,
                  hourLabels, QStringLiteral("Stunde"));
        if (figures.hours->unreadable > 0) {
            y = area.bottom() - noteHeight;
            const qint64 unreadable = figures.hours->unreadable;
            textLine(pageFont(10), unreadable == 1
                                       ? QStringLiteral("1 Zeile nicht lesbar")
                                       : QStringLiteral("%1 Zeilen nicht lesbar").arg(unreadable));
        }
    }
    painter.restore();
}
