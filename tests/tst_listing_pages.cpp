// The pages of Ostrim's printout, read from the PDF it hands to the queue:
// the text area's text alone, in its font, from the top left corner of the
// printable area, over as many pages as it needs.
#include "OstrimFixture.h"
#include "PdfFacts.h"
#include "RecordingQueue.h"
#include "UiFonts.h"

#include "TextPane.h"
#include <QDateEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {
// Splits at runs of white space, so the comparison does not depend on where lines wrap or pages
// break.
QStringList wordsOf(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Keeps the words in the order the PDF facts list them. Comparing this list with the one from the
// window's text therefore shows a lost, added or moved word.
QStringList wordsOf(const PdfFacts& pdf) {
    QStringList words;
    for (const PdfWord& word : pdf.words)
        words.append(word.text);
    return words;
}
} // namespace

class TestListingPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallFontSubstitutes(); }
    void init() { f = std::make_unique<StationFixture>(); }
    void cleanup() { f.reset(); }

    void textStartsAtPrintableCorner_data();
    void textStartsAtPrintableCorner();
    void listingPrintsWhatIsShown();
    void printoutWaitsForTheListing();
    void longTextRunsOverPages();
    void longLineIsWrappedNotCut();

private:
    std::unique_ptr<Tfauswertung> loggedIn() { return startOstrim(typePin(Tfauswertung::DefaultPin())); }
    PdfFacts printed(Tfauswertung& window, RecordedPrinting& printing);
    std::unique_ptr<StationFixture> f;
};

// Clicks the print button, waits for the end and reads the one job's PDF. A failed wait, an error
// message or a job count other than one gives empty facts, on which the callers' comparisons then
// fail. It needs a fresh recording each time, as a second job in the same one would count as a
// failure.
PdfFacts TestListingPages::printed(Tfauswertung& window, RecordedPrinting& printing) {
    if (!clickAndWaitForPrint(window, window.pbtprint) || !f->errors().isEmpty() ||
        printing.state.jobs.size() != 1)
        return {};
    return readPdf(printing.pdfFile(0));
}

// Margins are left, top, right, bottom in millimetres. The uneven row gives each side its own
// value, so that mixing up left and top would show.
void TestListingPages::textStartsAtPrintableCorner_data() {
    QTest::addColumn<int>("paper");
    QTest::addColumn<QMarginsF>("margins");
    QTest::newRow("A4, no border") << int(QPageSize::A4) << QMarginsF();
    QTest::newRow("A4, 4.23 mm border") << int(QPageSize::A4) << QMarginsF(4.23, 4.23, 4.23, 4.23);
    QTest::newRow("Letter, uneven border") << int(QPageSize::Letter) << QMarginsF(6.35, 12.7, 3.0, 8.0);
}

void TestListingPages::textStartsAtPrintableCorner() {
    QFETCH(int, paper);
    QFETCH(QMarginsF, margins);
    RecordedPrinting printing;
    printing.onePrinter(QStringLiteral("Theke"), paperOf(QPageSize::PageSizeId(paper), margins));
    const auto window = loggedIn();
    window->Protokoll->setPlainText(QStringLiteral("Kassensturz am Abend\nHeute 57 Mäntel"));
    const PdfFacts pdf = printed(*window, printing);
    // Checked again here although printed() did so, since only this prints the error messages when
    // it fails.
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join(QLatin1Char('\n'))));
    QCOMPARE(printing.state.jobs.size(), 1);
    QCOMPARE(printing.state.jobs[0].printer, QStringLiteral("Theke"));
    QCOMPARE(printing.state.jobs[0].title, QStringLiteral("Garderobe"));

    // The page size is compared in points, with one point allowed for rounding.
    const QSizeF sheet = QPageSize(QPageSize::PageSizeId(paper)).size(QPageSize::Point);
    QVERIFY(qAbs(pdf.pageSizePt.width() - sheet.width()) <= 1 &&
            qAbs(pdf.pageSizePt.height() - sheet.height()) <= 1);
    QCOMPARE(pdf.pages, 1);
    // Nothing but the text area's words: no page number, no heading.
    QCOMPARE(wordsOf(pdf), wordsOf(window->Protokoll->toPlainText()));
    // The first line at the printable area's left and top edges.
    const PdfWord first = pdf.words.first();
    // The 0.6 mm allowed are about 1.7 points.
    QVERIFY2(qAbs(first.xMin * MmPerPt - margins.left()) <= 0.6,
             qPrintable(QStringLiteral("left edge at %1 mm").arg(first.xMin * MmPerPt)));
    QVERIFY2(qAbs(first.yMin * MmPerPt - margins.top()) <= 0.6,
             qPrintable(QStringLiteral("top edge at %1 mm").arg(first.yMin * MmPerPt)));
    // In the text area's font: 12 points, the second line right below the first.
    const double height = first.yMax - first.yMin;
    QVERIFY2(height > 11 && height < 16, qPrintable(QStringLiteral("line %1 pt high").arg(height)));
    const auto second = pdf.line(QString::fromUtf8("Heute 57 Mäntel"));
    QVERIFY(second);
    QVERIFY(qAbs(second->xMin - first.xMin) <= 1.5);
    // The second line's top may lie from 1 point above to 6 points below the first line's bottom.
    // An empty line between the two would push it further down.
    QVERIFY(second->yMin > first.yMax - 1 && second->yMin < first.yMax + 6);
}

void TestListingPages::listingPrintsWhatIsShown() {
    // The file is written before the window starts and before the button that lists it is clicked.
    // A day's section and its Nr come out as one line, "07.03.2024: 12".
    StationFixture::write(f->iniPath, "[07.03.2024]\r\nNr=12\r\n[08.03.2024]\r\nNr=57\r\n");
    RecordedPrinting printing;
    printing.onePrinter(QStringLiteral("Theke"), paperOf(QPageSize::A4, QMarginsF(5, 5, 5, 5)));
    const auto window = loggedIn();
    QTest::mouseClick(window->SpeedButton3, Qt::LeftButton);
    const PdfFacts pdf = printed(*window, printing);
    QCOMPARE(wordsOf(pdf), wordsOf(window->Protokoll->toPlainText()));
    QVERIFY(pdf.line(QStringLiteral("07.03.2024: 12")));
    QVERIFY(pdf.line(QStringLiteral("08.03.2024: 57")));
    // The paper is asked for by the printer's own name of it.
    QVERIFY(printing.state.jobs[0].options.contains(qMakePair(QByteArray("media"), QByteArray("A4"))));
}

void TestListingPages::printoutWaitsForTheListing() {
    // "Drucken" pressed as a new period is chosen, before its listing has
    // been read: the printout is that period's listing, never the text
    // before it, and "Drucken" takes no second press meanwhile.
    StationFixture::write(f->iniPath, "[01.01.1900]\r\nNr=7\r\n[08.03.2024]\r\nNr=57\r\n");
    RecordedPrinting printing;
    printing.onePrinter(QStringLiteral("Theke"), paperOf(QPageSize::A4, QMarginsF(5, 5, 5, 5)));
    const auto window = loggedIn();
    QSignalSpy ended(window->printGate(), &TPrintGate::printEnded);
    window->von->setDate(QDate(1900, 1, 1)); // 45,000 days
    QVERIFY(window->listingPending());
    QTest::mouseClick(window->pbtprint, Qt::LeftButton);
    QVERIFY(!window->pbtprint->isEnabled());
    QVERIFY(ended.wait(120000) || !ended.isEmpty());
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join(QLatin1Char('\n'))));
    QCOMPARE(printing.state.jobs.size(), 1);
    const PdfFacts pdf = readPdf(printing.pdfFile(0));
    QVERIFY2(pdf.line(QStringLiteral("01.01.1900: 7")), qPrintable(pdf.text));
    QVERIFY(pdf.line(QStringLiteral("08.03.2024: 57")));
    QCOMPARE(wordsOf(pdf), wordsOf(window->Protokoll->toPlainText()));
    QVERIFY(window->pbtprint->isEnabled());
}

void TestListingPages::longTextRunsOverPages() {
    QStringList lines;
    for (int number = 1; number <= 150; ++number)
        lines.append(QStringLiteral("08.03.2024 14:05:09 %1").arg(number));
    RecordedPrinting printing;
    printing.onePrinter(QStringLiteral("Theke"), paperOf(QPageSize::A5, QMarginsF(4, 4, 4, 4)));
    const auto window = loggedIn();
    window->Protokoll->setPlainText(lines.join(QLatin1Char('\n')));
    const PdfFacts pdf = printed(*window, printing);
    // A5 is 210 mm high: about 35 lines of 12 points fit on a page.
    QVERIFY2(pdf.pages >= 4 && pdf.pages <= 6, qPrintable(QString::number(pdf.pages)));
    // Each line ends in its own number, so a line dropped or printed twice at a page break changes
    // the list of words.
    QCOMPARE(wordsOf(pdf), wordsOf(window->Protokoll->toPlainText()));
}

void TestListingPages::longLineIsWrappedNotCut() {
    RecordedPrinting printing;
    printing.onePrinter(QStringLiteral("Theke"), paperOf(QPageSize::A6, QMarginsF(3, 3, 3, 3)));
    const auto window = loggedIn();
    // Forty words in a single line without a break, far more than fits across an A6 sheet.
    QStringList words;
    for (int i = 1; i <= 40; ++i)
        words.append(QStringLiteral("Wort%1").arg(i));
    window->Protokoll->setPlainText(words.join(QLatin1Char(' ')));
    const PdfFacts pdf = printed(*window, printing);
    // Compared with the words as they were put in: a word split at the wrap would count as two.
    QCOMPARE(wordsOf(pdf), words);
    // A6 is 105 mm wide, so with the 3 mm border the text must end at 102 mm. The loop allows half
    // a millimetre more.
    const double rightEdgeMm = QPageSize(QPageSize::A6).size(QPageSize::Millimeter).width() - 3;
    for (const PdfWord& word : pdf.words)
        QVERIFY2(word.xMax * MmPerPt <= rightEdgeMm + 0.5, qPrintable(word.text));
}

QTEST_MAIN(TestListingPages)
#include "tst_listing_pages.moc"
