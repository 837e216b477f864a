#pragma once

// What poppler's tools read from a PDF: pages, page size and the words with
// their boxes in points from the top left corner of the page.

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStringList>
#include <QTemporaryDir>

struct PdfWord {
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
    QString text;
};

struct PdfFacts {
    int pages = 0;
    QSizeF pageSizePt;
    QList<PdfWord> words;
    QString text;

    // The words of one line of text, joined by blanks, as one box.
    std::optional<PdfWord> line(const QString& wanted) const {
        const QStringList parts = wanted.split(QLatin1Char(' '));
        for (qsizetype i = 0; i + parts.size() <= words.size(); ++i) {
            bool match = true;
            for (qsizetype k = 0; k < parts.size() && match; ++k)
                match = words[i + k].text == parts[k];
            if (match) {
                PdfWord box = words[i];
                box.text = wanted;
                box.xMax = words[i + parts.size() - 1].xMax;
                box.yMax = words[i + parts.size() - 1].yMax;
                return box;
            }
        }
        return std::nullopt;
    }
};

inline QString toolOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline PdfFacts readPdf(const QString& path) {
    PdfFacts facts;
    const QString info = toolOutput(QStringLiteral("pdfinfo"), {path});
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    facts.pages = pages.hasMatch() ? pages.captured(1).toInt() : 0;
    const auto size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    if (size.hasMatch())
        facts.pageSizePt = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());

    const QString boxes =
        toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto match = it.next();
        facts.words.append({match.captured(1).toDouble(), match.captured(2).toDouble(),
                            match.captured(3).toDouble(), match.captured(4).toDouble(), match.captured(5)});
    }
    facts.text =
        toolOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    return facts;
}

constexpr double MmPerPt = 25.4 / 72.0;

// The horizontal bands of ink on the first page, top and bottom in mm from the
// top edge of the paper. For text without descenders the bottom of its band is
// its baseline; unlike pdftotext's boxes this does not depend on the metrics
// that the PDF writer put into the font descriptors.
struct InkBand {
    double topMm;
    double bottomMm;
};

inline QList<InkBand> inkBands(const QString& path) {
    constexpr int dpi = 288;
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    toolOutput(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                QStringLiteral("-singlefile"), path, base});
    const QImage page(base + QStringLiteral(".pgm"));
    QList<InkBand> bands;
    int start = -1;
    for (int y = 0; y <= page.height(); ++y) {
        bool ink = false;
        if (y < page.height()) {
            for (int x = 0; x < page.width() && !ink; ++x)
                ink = qGray(page.pixel(x, y)) < 128;
        }
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            bands.append({start * 25.4 / dpi, y * 25.4 / dpi});
            start = -1;
        }
    }
    return bands;
}
