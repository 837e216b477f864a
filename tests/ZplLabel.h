#pragma once

// A label as a ZPL printer gets it from LPrint: the label's width (^PW) and
// the picture it prints, a graphic stored with ~DG in ZPL's compressed hex
// (repeat counts G-Y for 1-19 and g-z for 20-400, "," for zeros to the end
// of the row, "!" for ones to the end, ":" for the row before) and printed
// with ^XG.

#include <QByteArray>
#include <QImage>
#include <QRegularExpression>

struct ZplLabel {
    int widthDots = 0; // ^PW
    QImage picture;    // the stored graphic: black where the label gets ink
    QString problem;   // empty when the label could be read
};

inline ZplLabel readZpl(const QByteArray& zpl) {
    ZplLabel label;
    const QRegularExpression width(QStringLiteral("\\^PW(\\d+)"));
    const auto widthMatch = width.match(QString::fromLatin1(zpl));
    label.widthDots = widthMatch.hasMatch() ? widthMatch.captured(1).toInt() : 0;

    // ~DGname,total bytes,bytes per row,data
    const qsizetype start = zpl.indexOf("~DG");
    if (start < 0) {
        label.problem = QStringLiteral("no graphic (~DG) in the job");
        return label;
    }
    const QList<QByteArray> head = zpl.mid(start + 3, 64).split(',');
    if (head.size() < 4) {
        label.problem = QStringLiteral("a graphic without its sizes");
        return label;
    }
    const int total = head[1].toInt();
    const int perRow = head[2].toInt();
    if (total <= 0 || perRow <= 0 || total % perRow != 0) {
        label.problem = QStringLiteral("graphic sizes %1 and %2 do not fit").arg(total).arg(perRow);
        return label;
    }
    const int rows = total / perRow;
    const int nibblesPerRow = perRow * 2;
    qsizetype at = start + 3 + head[0].size() + head[1].size() + head[2].size() + 3;

    label.picture = QImage(perRow * 8, rows, QImage::Format_Mono);
    label.picture.setColor(0, qRgb(255, 255, 255));
    label.picture.setColor(1, qRgb(0, 0, 0));
    label.picture.fill(0);

    QByteArray row;    // the nibbles of the row being read
    QByteArray before; // the row before, for ":"
    int done = 0;
    int repeat = 0;
    const auto putRow = [&] {
        for (int nibble = 0; nibble < nibblesPerRow; ++nibble) {
            const int value = QByteArray(1, row[nibble]).toInt(nullptr, 16);
            for (int bit = 0; bit < 4; ++bit) {
                if (value & (8 >> bit))
                    label.picture.setPixel(nibble * 4 + bit, done, 1);
            }
        }
        before = row;
        row.clear();
        ++done;
    };
    for (; at < zpl.size() && done < rows; ++at) {
        const char c = zpl[at];
        if (c >= 'G' && c <= 'Y') {
            repeat += c - 'G' + 1;
        } else if (c >= 'g' && c <= 'z') {
            repeat += (c - 'g' + 1) * 20;
        } else if (c == ',') {
            row.append(QByteArray(nibblesPerRow - row.size(), '0'));
            putRow();
            repeat = 0;
        } else if (c == '!') {
            row.append(QByteArray(nibblesPerRow - row.size(), 'F'));
            putRow();
            repeat = 0;
        } else if (c == ':') {
            if (before.isEmpty())
                before = QByteArray(nibblesPerRow, '0');
            row = before;
            putRow();
            repeat = 0;
        } else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
            row.append(QByteArray(qMax(1, repeat), c));
            repeat = 0;
            if (row.size() > nibblesPerRow) {
                label.problem = QStringLiteral("row %1 is longer than the graphic").arg(done);
                return label;
            }
            if (row.size() == nibblesPerRow)
                putRow();
        } else if (c == '^' || c == '~') {
            break; // the next command: the graphic ends here
        }
    }
    if (done != rows)
        label.problem = QStringLiteral("the graphic has %1 of its %2 rows").arg(done).arg(rows);
    return label;
}
