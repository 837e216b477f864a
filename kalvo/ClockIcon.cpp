/*
 * Paints a small clock dial in memory and returns it as an icon for two button states. The dial is
 * drawn once per call, a pale copy is worked out from its pixels, and both go into the same icon.
 * Nothing is kept between calls.
 */
#include "ClockIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QtMath>

namespace {
QImage clockFace() {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xd0, 0x00, 0x00), 1.6));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(1.0, 1.0, 14.0, 14.0));

    const QPointF centre(8.0, 8.0);
    painter.setPen(QPen(QColor(0x00, 0x00, 0xc0), 1.0));
    for (int hour = 0; hour < 12; hour += 3) {
        // Clockwise from twelve, with y growing downwards: hour 3 gives 90 degrees, direction (1,
        // 0) and a mark from x 12.6 to 13.8.
        const double angle = qDegreesToRadians(hour * 30.0);
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * 4.6, centre + direction * 5.8);
    }
    painter.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, centre + QPointF(0.0, -4.5)); // minute hand at twelve
    painter.drawLine(centre, centre + QPointF(3.2, 1.0));  // hour hand near four
    return image;
}

QImage greyed(const QImage& image) {
    // Without premultiplied alpha, so that the colour can change while the rim's soft edge keeps
    // its alpha.
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            // Squeezes the greys into the upper half: black becomes 128, white stays 255.
            const int level = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(level, level, level, qAlpha(line[x]));
        }
    }
    return grey;
}
} // namespace

QIcon ClockIcon() {
    const QImage face = clockFace();
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(face), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(greyed(face)), QIcon::Disabled);
    return icon;
}
