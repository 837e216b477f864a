// The overview's page: what its lines say, and where the chart puts its texts.
#include "BarChart.h"
#include "Ciede2000.h"
#include "OverviewPage.h"
#include "OverviewPlacement.h"
#include "UiFonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTest>

#include <clocale>
#include <cmath>

namespace {
// Feeds hand-made periods, logs, colours and screen sizes to the overview's functions and compares
// their texts, boxes, colours and pixels with known results. This helper does the groundwork: it
// sums the days, derives the bar unit from them and then cuts the bars with that unit, so the
// three steps keep their order. It leaves the hours unset, and the hour test adds them itself from
// a log. The chart tests go straight to the layout and draw nothing, while the page tests paint
// into an image and read its pixels back.
TPeriodOverview::Figures figuresOf(const QDate& first, const QDate& last, const std::vector<qint64>& counts) {
    TPeriodOverview::Figures figures;
    figures.days = {first, last, counts};
    figures.totals = TPeriodOverview::Sum(figures.days);
    figures.unit = TPeriodOverview::UnitFor(figures.days);
    figures.bars = TPeriodOverview::Bars(figures.days, figures.unit);
    return figures;
}

// Returns the first clash it finds as a sentence for the failure message, or a null string when
// the texts keep apart; callers test isEmpty().
QString overlaps(const BarChart::Layout& layout) {
    const QList<BarChart::Text>& texts = layout.texts;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // A box whose right edge just touches the upright axis counts as crossing it, since the
        // comparison is >=; below, a box may rest exactly on the bottom axis.
        const QRectF& box = texts[i].box;
        // Into the axes: the upright one at the plot's left, the other at its bottom.
        if (box.left() < layout.plot.left() && box.right() >= layout.plot.left())
            return QStringLiteral("\"%1\" crosses the upright axis").arg(texts[i].text);
        // The last condition spares texts wholly left of the plot: a scale number centred on the
        // bottom line may straddle its height without touching the axis.
        if (box.top() < layout.plot.bottom() && box.bottom() > layout.plot.bottom() &&
            box.right() > layout.plot.left())
            return QStringLiteral("\"%1\" crosses the axis below").arg(texts[i].text);
        // Starting at i + 1 compares each pair once and no text with itself. Boxes that merely
        // share an edge don't intersect for QRectF.
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            if (box.intersects(texts[j].box))
                return QStringLiteral("\"%1\" runs into \"%2\"").arg(texts[i].text, texts[j].text);
        }
    }
    return {};
}
} // namespace

// Qt Test runs the private slots and pairs a slot with the one of the same name plus _data,
// calling it once per row. Rename both together, or the rows no longer reach their test.
class TestOverviewPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void chartTextsKeepApart_data();
    void chartTextsKeepApart();
    void emptyChartNamesZeroOnce();
    void largeNumbersGrouped();
    void colourDifference_data();
    void colourDifference();
    void counterColoursTellApart();
    void reversedPeriodSaysSo();
    void hoursSayWhatTheyCover_data();
    void hoursSayWhatTheyCover();
    void manyCounters_data();
    void manyCounters();
    void opensBeside_data();
    void opensBeside();
};

// Runs before the other tests; if it fails, Qt Test skips them all.
void TestOverviewPage::initTestCase() {
    // setlocale returns null where this locale isn't installed, so a machine without it stops here
    // instead of failing later on differing texts.
    QVERIFY(std::setlocale(LC_TIME, "de_DE.UTF-8"));
    // Has to precede the tests that measure or paint text, as their box widths depend on the font
    // found.
    InstallFontSubstitutes();
}

void TestOverviewPage::chartTextsKeepApart_data() {
    QTest::addColumn<int>("bars");
    QTest::addColumn<qint64>("highest");
    QTest::addColumn<int>("width");
    QTest::newRow("a week") << 8 << qint64(57) << 420;
    QTest::newRow("62 days, narrow") << 62 << qint64(1664711) << 420;
    QTest::newRow("24 hours") << 24 << qint64(9999999) << 300;
    QTest::newRow("one bar") << 1 << qint64(3) << 420;
    // The test makes a square image of this width at four bytes a pixel, so this row takes 9000 x
    // 9000 x 4 = 324 million bytes.
    QTest::newRow("printed page") << 62 << qint64(1664711) << 9000;
}

void TestOverviewPage::chartTextsKeepApart() {
    QFETCH(int, bars);
    QFETCH(qint64, highest);
    QFETCH(int, width);
    // Nothing is painted here: the image is the device whose resolution the font metrics are
    // measured for.
    QImage device(width, width, QImage::Format_RGB32);
    const QFontMetricsF metrics(LayoutFont(QStringLiteral("MS Sans Serif"), 11), &device);
    QList<QList<qint64>> stacks;
    QStringList labels;
    for (int i = 0; i < bars; ++i) {
        // One bar stands out and the rest reach a third of it. With 8 bars and 57 as highest, bar
        // 4 gets 57 and the others 19; with a single bar, index 0 is the tallest.
        stacks.append(QList<qint64>{i == bars / 2 ? highest : highest / 3});
        // The day wraps after 31, so 62 bars run from 01.03. to 31.03. twice, each padded to two
        // digits.
        labels.append(QStringLiteral("%1.03.").arg(i % 31 + 1, 2, 10, QLatin1Char('0')));
    }
    const BarChart::Layout layout = BarChart::LayOut(metrics, QRectF(0, 0, width, width / 2.0), stacks,
                                                     labels, QStringLiteral("Tag"), QLocale(QLocale::German));
    QCOMPARE(layout.parts.size(), bars);
    const QString problem = overlaps(layout);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The first label is shown, and the tallest bar reaches the top.
    QVERIFY(std::any_of(layout.texts.begin(), layout.texts.end(),
                        [&](const BarChart::Text& text) { return text.text == labels.first(); }));
    QVERIFY(std::any_of(layout.texts.begin(), layout.texts.end(), [&](const BarChart::Text& text) {
        return text.text == QLocale(QLocale::German).toString(highest);
    }));
    // The scale must end exactly at the highest value, not at a rounded number above it, so the
    // tallest bar's first part starts at the plot's top edge.
    QCOMPARE(layout.parts[bars / 2][0].top(), layout.plot.top());
}

void TestOverviewPage::emptyChartNamesZeroOnce() {
    QImage device(420, 300, QImage::Format_RGB32);
    const QFontMetricsF metrics(LayoutFont(QStringLiteral("MS Sans Serif"), 11), &device);
    // With all 24 bars at zero, the scale's bottom and its highest value are the same number,
    // which could be written twice. The labels are left empty so that no bar label adds a "0" to
    // the count.
    const BarChart::Layout layout =
        BarChart::LayOut(metrics, QRectF(0, 0, 420, 200), QList<QList<qint64>>(24, QList<qint64>{0}), {},
                         QStringLiteral("Stunde"), QLocale(QLocale::German));
    const auto zeros =
        std::count_if(layout.texts.begin(), layout.texts.end(),
                      [](const BarChart::Text& text) { return text.text == QLatin1String("0"); });
    QCOMPARE(zeros, 1);
}

void TestOverviewPage::largeNumbersGrouped() {
    std::vector<qint64> counts(3, 0);
    // The average divides by days with tickets, not by all days: 1,664,711 / 2 = 832,355.5.
    // Counting the empty third day would give about 554,903.7.
    counts[0] = 1000000;
    counts[1] = 664711;
    const TPeriodOverview::Figures figures = figuresOf(QDate(2024, 3, 1), QDate(2024, 3, 3), counts);
    const QStringList lines = OverviewPage::FigureLines(figures);
    // value() yields an empty string past the end, so too short a list fails the comparison
    // instead of stopping the program.
    QCOMPARE(lines.value(0), QStringLiteral("Marken im Zeitraum: 1.664.711"));
    QCOMPARE(lines.value(2), QStringLiteral("Durchschnitt je Tag mit Marken: 832.355,5"));
    QCOMPARE(lines.value(3), QStringLiteral("Stärkster Tag: 01.03.2024 mit 1.000.000 Marken"));
}

void TestOverviewPage::colourDifference_data() {
    // Pairs of Sharma, Wu and Dalal's test data (L*, a*, b*), with their difference.
    QTest::addColumn<QList<double>>("pair");
    QTest::addColumn<double>("expected");
    QTest::newRow("1") << QList<double>{50, 2.6772, -79.7751, 50, 0, -82.7485} << 2.0425;
    // One colour here is a pure grey (a* and b* both 0), which has no hue angle; the formula must
    // still give a finite result.
    QTest::newRow("7") << QList<double>{50, 0, 0, 50, -1, 2} << 2.3669;
    QTest::newRow("17") << QList<double>{50, 2.5, 0, 73, 25, -18} << 27.1492;
    QTest::newRow("25") << QList<double>{60.2574, -34.0099, 36.2677, 60.4626, -34.1751, 39.4387} << 1.2644;
    QTest::newRow("34") << QList<double>{2.0776, 0.0795, -1.135, 0.9033, -0.0636, -0.5514} << 0.9082;
}

void TestOverviewPage::colourDifference() {
    QFETCH(QList<double>, pair);
    QFETCH(double, expected);
    const double found = Ciede2000::difference({pair[0], pair[1], pair[2]}, {pair[3], pair[4], pair[5]});
    // The expected values have four decimals, so rounding alone may account for up to 0.00005; the
    // tolerance leaves room for that.
    QVERIFY2(std::abs(found - expected) < 0.0001, qPrintable(QString::number(found, 'f', 4)));
}

void TestOverviewPage::counterColoursTellApart() {
    // Thirty counters: no two colours closer than a CIEDE2000 difference of
    // 18 (the palette's smallest is 18.8), none too pale on the white page.
    const QList<QColor> colours = OverviewPage::CounterColours(30);
    QCOMPARE(colours.size(), 30);
    // Starts above any real difference, so the first pair always replaces it. The loops then visit
    // 30 x 29 / 2 = 435 pairs.
    double smallest = 1e9;
    QString closest;
    for (qsizetype i = 0; i < colours.size(); ++i) {
        QVERIFY2(Ciede2000::difference(Ciede2000::labOf(colours[i]), Ciede2000::labOf(Qt::white)) >= 25,
                 qPrintable(colours[i].name()));
        for (qsizetype j = i + 1; j < colours.size(); ++j) {
            const double difference =
                Ciede2000::difference(Ciede2000::labOf(colours[i]), Ciede2000::labOf(colours[j]));
            if (difference < smallest) {
                smallest = difference;
                closest = colours[i].name() + QLatin1Char('/') + colours[j].name();
            }
        }
    }
    // Logged on success too, so a palette change shows how much room is left above the limit.
    qInfo("smallest CIEDE2000 difference of the first 30 counter colours: %.1f (%s)", smallest,
          qPrintable(closest));
    QVERIFY2(smallest >= 18, qPrintable(closest));
}

void TestOverviewPage::reversedPeriodSaysSo() {
    // The counts are empty because the last day precedes the first; summing, choosing the unit and
    // cutting the bars must all cope with a period of no days.
    const TPeriodOverview::Figures reversed = figuresOf(QDate(2024, 3, 10), QDate(2024, 3, 4), {});
    QCOMPARE(
        OverviewPage::ReversedPeriodLine(reversed),
        QStringLiteral("Der erste Tag (10.03.2024) liegt nach dem letzten (04.03.2024): Der Zeitraum hat "
                       "keine Tage."));
    // A period of one day, first equal to last, is not reversed and gets no line.
    QCOMPARE(OverviewPage::ReversedPeriodLine(figuresOf(QDate(2024, 3, 4), QDate(2024, 3, 4), {1})),
             QString());
    // Nothing else on that page: the page below the line stays empty.
    QImage page(400, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    OverviewPage::Paint(painter, QRectF(10, 10, 380, 380), reversed);
    painter.end();
    // The page area starts at y = 10, so the line has 110 pixels of height to itself; from row 120
    // down, a single pixel that isn't white fails.
    for (int y = 120; y < 400; ++y) {
        for (int x = 0; x < 400; ++x)
            QVERIFY2(page.pixel(x, y) == qRgb(255, 255, 255),
                     qPrintable(QStringLiteral("ink at %1, %2").arg(x).arg(y)));
    }
}

void TestOverviewPage::hoursSayWhatTheyCover_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QString>("title");
    // Only the log's first and last lines matter for the title: the days between them have no
    // line, yet the period counts as covered.
    QTest::newRow("the whole period") << QByteArray("01.03.2024 10:00:00 1\r\n31.03.2024 10:00:00 1\r\n")
                                      << QStringLiteral("Ankünfte je Stunde");
    QTest::newRow("a log begun later")
        << QByteArray("10.03.2024 10:00:00 1\r\n31.03.2024 10:00:00 1\r\n")
        << QStringLiteral("Ankünfte je Stunde, aus dem Protokoll vom 10.03.2024 bis 31.03.2024");
    // The log starts in January, but the title names 01.03.: its range is cut to the period.
    QTest::newRow("a log ended earlier")
        << QByteArray("01.01.2024 10:00:00 1\r\n20.03.2024 10:00:00 1\r\n")
        << QStringLiteral("Ankünfte je Stunde, aus dem Protokoll vom 01.03.2024 bis 20.03.2024");
    // The log ends on the 20th as in the row above, but the days it misses had no tickets, so
    // nothing is lacking and the title stays short.
    QTest::newRow("the days after the log's last have no tickets")
        << QByteArray("01.03.2024 10:00:00 1\r\n20.03.2024 10:00:00 1\r\n")
        << QStringLiteral("Ankünfte je Stunde");
    QTest::newRow("none of the period")
        << QByteArray("01.01.2024 10:00:00 1\r\n")
        << QStringLiteral("Ankünfte je Stunde, aus dem Protokoll: keine Zeile aus diesem Zeitraum");
}

void TestOverviewPage::hoursSayWhatTheyCover() {
    QFETCH(QByteArray, log);
    QFETCH(QString, title);
    // Tickets on every day; in the row that says so, none after the 20th.
    std::vector<qint64> counts(31, 1);
    // Chosen by the row's name, so renaming that row silently gives it tickets on every day. Index
    // 20 is 21 March, as the counts start at 0 for the 1st.
    if (QByteArray(QTest::currentDataTag()).startsWith("the days after"))
        std::fill(counts.begin() + 20, counts.end(), 0);
    TPeriodOverview::Figures figures = figuresOf(QDate(2024, 3, 1), QDate(2024, 3, 31), counts);
    // The hours are counted for the same first and last day as the figures, which lets the title
    // compare the log's range with the days' counts.
    figures.hours = TPeriodOverview::CountArrivals(log, figures.days.first, figures.days.last);
    QCOMPARE(OverviewPage::HoursTitle(figures), title);
}

void TestOverviewPage::opensBeside_data() {
    QTest::addColumn<QRect>("room");
    QTest::addColumn<QRect>("window");
    QTest::addColumn<bool>("windowMoves");
    const QSize window(264, 382); // the evaluation window with a small frame
    // For a room of 1024 x 768 the centre is (511, 383), which puts the window's corner at (379,
    // 192).
    const auto centred = [&window](const QRect& room) {
        return QRect(room.center() - QPoint(window.width() / 2, window.height() / 2), window);
    };
    QTest::newRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << centred(QRect(0, 0, 1920, 1080)) << false;
    // The window leaves 550 pixels on its left and 552 on its right: less than the 562 wanted but
    // more than the smallest 434, so the overview narrows and the window stays.
    QTest::newRow("1366 x 768") << QRect(0, 0, 1366, 768) << centred(QRect(0, 0, 1366, 768)) << false;
    // Only 379 and 381 pixels are free beside the window, too few for 434, so it has to move;
    // together they need at least 264 + 434 = 698 of the 1024.
    QTest::newRow("1024 x 768: side by side")
        << QRect(0, 0, 1024, 768) << centred(QRect(0, 0, 1024, 768)) << true;
    QTest::newRow("window moved to the right edge")
        << QRect(0, 0, 1366, 768) << QRect(QPoint(1366 - 264, 100), window) << false;
    // The room starts at y = 32, so an overview placed from the screen's top would leave it.
    QTest::newRow("a panel at the top") << QRect(0, 32, 1280, 992) << QRect(QPoint(20, 40), window) << false;
}

void TestOverviewPage::opensBeside() {
    QFETCH(QRect, room);
    QFETCH(QRect, window);
    QFETCH(bool, windowMoves);
    const QSize wanted(562, 552);
    const QSize smallest(434, 420);
    const std::optional<OverviewPlacement> placement =
        OverviewPlacement::Beside(room, window, wanted, smallest);
    // Must come before the first use of placement, as reading an empty optional is undefined.
    QVERIFY(placement);
    // An unset window position means the window stays where it is; the checks below use its final
    // place in both cases.
    const QRect moved = placement->window ? QRect(*placement->window, window.size()) : window;
    QCOMPARE(placement->window.has_value(), windowMoves);
    // Never over the evaluation window, whole on the screen, never smaller than it may be.
    QVERIFY(!placement->overview.intersects(moved));
    QVERIFY(room.contains(placement->overview));
    QVERIFY(room.contains(moved));
    QVERIFY(placement->overview.width() >= smallest.width() &&
            placement->overview.height() >= smallest.height());
    QVERIFY(placement->overview.width() <= wanted.width());
}

void TestOverviewPage::manyCounters_data() {
    QTest::addColumn<int>("counters");
    QTest::newRow("3 counters") << 3;
    QTest::newRow("18 counters") << 18;
    QTest::newRow("30 counters") << 30;
}

void TestOverviewPage::manyCounters() {
    QFETCH(int, counters);
    // A venue of many counters, a month of tickets each, with their logs.
    const QDate first(2024, 3, 1);
    const QDate last(2024, 3, 31);
    std::vector<TPeriodOverview::Counter> all;
    for (int i = 0; i < counters; ++i) {
        TPeriodOverview::Counter counter{QStringLiteral("Theke %1").arg(i + 1)};
        // Each counter has tickets on every day, in differing numbers: the first 10 a day, the
        // thirtieth 39.
        counter.days = {first, last, std::vector<qint64>(31, 10 + i)};
        counter.totals = TPeriodOverview::Sum(counter.days);
        TPeriodOverview::Hours hours;
        hours.arrivals[18] = 5;
        counter.hours = hours;
        all.push_back(counter);
    }
    const TPeriodOverview::Figures figures = TPeriodOverview::Combine(std::move(all), first, last);
    // The page as the window shows it at first (its usual size), then as
    // long as it said it needs, as the window lets it grow.
    QImage image(540, 400, QImage::Format_RGB32);
    OverviewPage::Painted painted;
    double minimum = 0;
    // The first pass finds out how long the page gets, the second paints it at that length. The
    // checks after the loop see the second result, which overwrites the first.
    for (int pass = 0; pass < 2; ++pass) {
        // The painter of the first pass is gone by now, so the image can be replaced. If
        // painted.bottom were 612.3, the image would be 623 high and the area would run from 10 to
        // 613, just enough.
        if (pass == 1)
            image = QImage(540, qMax(400, int(std::ceil(painted.bottom)) + 10), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painted = OverviewPage::Paint(painter, QRectF(12, 10, 516, image.height() - 20), figures);
        // Asked while the painter is still active on the image, since the answer is taken from it.
        minimum = OverviewPage::MinimumChartHeight(painter);
    }
    // Both charts keep a readable height; the page grows instead.
    QVERIFY2(painted.dayChart.height() >= minimum, qPrintable(QString::number(painted.dayChart.height())));
    QVERIFY2(painted.hourChart.height() >= minimum, qPrintable(QString::number(painted.hourChart.height())));
    QVERIFY(painted.hourChart.top() >= painted.dayChart.bottom());
    QCOMPARE(painted.bottom >= painted.hourChart.bottom(), true);
    // Every counter in the legend, each with a colour of its own.
    QCOMPARE(painted.legend.size(), counters);
    QSet<QRgb> colours;
    // Equal colours fall together in the set, so its size matches the number of counters only if
    // no two share one.
    for (const auto& [name, colour] : painted.legend)
        colours.insert(colour.rgb());
    QCOMPARE(colours.size(), counters);
    // And drawn: each colour stands on the painted page.
    QSet<QRgb> seen;
    // An RGB32 image stores opaque QRgb values, as rgb() returns them, so they compare directly.
    // Blended edge pixels don't match: each colour needs at least one pixel of its exact value.
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            seen.insert(row[x]);
    }
    for (const QRgb colour : std::as_const(colours))
        QVERIFY2(seen.contains(colour), qPrintable(QColor(colour).name()));
}

// Creates the application object that fonts need before it runs the slots. The moc file is
// included because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestOverviewPage)
#include "tst_overview_page.moc"
