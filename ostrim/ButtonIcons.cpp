/*
 * Draws the icons in code instead of loading image files. The button pictures start from blank()
 * and are drawn in the pixels of a 16 x 16 grid, while OstrimIcon draws one design in units of a
 * 48 x 48 grid and scales it to each size.
 */
#include "ButtonIcons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {
// A new QPixmap has undefined content, so it must be filled before anything is drawn on it.
QPixmap blank() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return pixmap;
}
} // namespace

QIcon PrinterIcon() {
    QPixmap pixmap = blank();
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // An outline one pixel wide makes drawRect cover one pixel more each way: this sheet reaches
    // column 11 and row 6, where the body, drawn later, covers its lower edge.
    painter.drawRect(4, 1, 7, 5); // paper going in
    painter.setBrush(QColor(0xc0, 0xc0, 0xc0));
    painter.drawRect(1, 6, 13, 6); // body
    painter.setBrush(Qt::white);
    painter.drawRect(4, 10, 7, 4); // paper coming out
    painter.setPen(QColor(0x00, 0x80, 0x00));
    painter.drawPoint(12, 8); // lamp
    return QIcon(pixmap);
}

QIcon QuestionMarkIcon() {
    QPixmap pixmap = blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x00, 0x00, 0x80));
    QFont font(QStringLiteral("Liberation Sans"));
    // A size in pixels, not points, keeps the glyph fitted to the 16 pixel box at any screen
    // resolution.
    font.setPixelSize(15);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    return QIcon(pixmap);
}

QIcon ChartIcon() {
    QPixmap pixmap = blank();
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.drawLine(1, 14, 14, 14); // axis
    painter.drawLine(1, 1, 1, 14);
    const struct {
        int x;
        int top;
        QColor colour;
    } bars[] = {{3, 8, QColor(0x00, 0x50, 0xa0)},
                {7, 3, QColor(0xd0, 0x00, 0x00)},
                {11, 6, QColor(0x00, 0x50, 0xa0)}};
    // The height 14 - top ends each bar on row 13, just above the axis on row 14: top 8 fills rows
    // 8 to 13.
    for (const auto& bar : bars)
        painter.fillRect(QRect(bar.x, bar.top, 3, 14 - bar.top), bar.colour);
    return QIcon(pixmap);
}

QIcon OstrimIcon() {
    // The menu entry's picture (garderobe-ostrim.svg): a sheet with a heading
    // and the lines of a listing, drawn at the sizes a desktop asks for.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // At size 24 the scale is 0.5, so the sheet of 32 x 42 units becomes 16 x 21 pixels.
        painter.scale(size / 48.0, size / 48.0);
        painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(8, 3, 32, 42), 2, 2);
        painter.fillRect(QRectF(13, 9, 14, 3), QColor(0x20, 0x20, 0x20));
        for (const auto& [top, width] : {std::pair{17, 22}, {23, 18}, {29, 22}, {35, 14}})
            painter.fillRect(QRectF(13, top, width, 2.5), QColor(0x00, 0x50, 0xa0));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
