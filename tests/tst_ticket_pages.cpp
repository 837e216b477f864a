// The ticket as Kalvo draws it, read from the PDF it hands to the queue: an
// 80 x 80 mm page (or the printer's own paper) with the venue line, the date
// and the number, each centred on the band's centre line, and nothing else.
#include "Bericht.h"
#include "PdfFacts.h"
#include "PrintWait.h"
#include "RecordingQueue.h"
#include "StationFixture.h"
#include "TicketLayout.h"
#include "UiFonts.h"

#include <QTest>

class TestTicketPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the fonts are in place before a page is drawn.
    void initTestCase() { InstallFontSubstitutes(); }
    void ticketLayout_data();
    void ticketLayout();
    void twoJobsPerIssueCarryTheJobSettings();
};

void TestTicketPages::ticketLayout_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("customSizes");
    QTest::addColumn<QSizeF>("pageMm");
    QTest::newRow("1 on 80 x 80 mm") << 1 << true << QSizeF(80, 80);
    QTest::newRow("105 on 80 x 80 mm") << 105 << true << QSizeF(80, 80);
    QTest::newRow("99999 on 80 x 80 mm") << 99999 << true << QSizeF(80, 80);
    // The printer cannot be asked for 80 x 80 mm here, so the page is expected at its own A4 size.
    QTest::newRow("57 on a printer without user-defined sizes (A4)") << 57 << false << QSizeF(210, 297);
}

void TestTicketPages::ticketLayout() {
    QFETCH(int, number);
    QFETCH(bool, customSizes);
    QFETCH(QSizeF, pageMm);
    StationFixture f;
    RecordedPrinting printing;
    PrintQueue::Paper paper = paperOf(QPageSize::A4, QMarginsF(4, 4, 4, 4));
    paper.customSizes = customSizes;
    printing.onePrinter(QStringLiteral("Bon"), paper);
    TAusdruck ausdruck;
    // The index -1 asks for the default printer instead of one from the list.
    const PrintOutcome outcome = printTicketAndWait(ausdruck, number, -1);
    QVERIFY2(!outcome.failed(), qPrintable(outcome.error));
    QCOMPARE(printing.state.jobs.size(), 1);
    const QString file = printing.pdfFile(0);
    const PdfFacts pdf = readPdf(file);
    QCOMPARE(pdf.pages, 1);
    // The PDF gives its size in points, so it is turned into millimetres first: 80 mm are about
    // 226.8 pt. Half a millimetre either way allows for rounding.
    QVERIFY2(qAbs(pdf.pageSizePt.width() * MmPerPt - pageMm.width()) <= 0.5 &&
                 qAbs(pdf.pageSizePt.height() * MmPerPt - pageMm.height()) <= 0.5,
             qPrintable(
                 QStringLiteral("page %1 x %2 pt").arg(pdf.pageSizePt.width()).arg(pdf.pageSizePt.height())));

    const QString problem =
        TicketLayout::problem(file, QStringLiteral("08.03.2024"), QString::number(number));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestTicketPages::twoJobsPerIssueCarryTheJobSettings() {
    StationFixture f;
    RecordedPrinting printing;
    PrintQueue::Paper paper = paperOf(QPageSize::A4);
    paper.customSizes = true;
    // The index counts from 0, so the 1 used below picks Bon. The default is A, so a job that
    // ignored the index would show up under another name.
    printing.state.destinations = {{QStringLiteral("A"), QStringLiteral("Bon"), QStringLiteral("C")},
                                   QStringLiteral("A")};
    printing.state.papers.insert(QStringLiteral("Bon"), paper);
    TAusdruck ausdruck;
    // Each call makes one job. The two copies of an issue are therefore two jobs, and each job
    // asks for a single copy.
    QVERIFY(!printTicketAndWait(ausdruck, 7, 1).failed());
    QVERIFY(!printTicketAndWait(ausdruck, 7, 1).failed());
    QCOMPARE(printing.state.jobs.size(), 2);
    for (const RecordedJob& job : std::as_const(printing.state.jobs)) {
        QCOMPARE(job.printer, QStringLiteral("Bon"));
        QCOMPARE(job.title, QString());
        QVERIFY(job.options.contains(qMakePair(QByteArray("copies"), QByteArray("1"))));
        QVERIFY(job.options.contains(qMakePair(QByteArray("sides"), QByteArray("one-sided"))));
        // The ticket's own size has to be named in the job, since the printer's paper is A4 and
        // would otherwise be the only size known.
        QVERIFY(job.options.contains(qMakePair(QByteArray("media"), QByteArray("Custom.80x80mm"))));
    }
    // The same number was printed twice, so both pages have to read alike.
    QCOMPARE(readPdf(printing.pdfFile(0)).text, readPdf(printing.pdfFile(1)).text);
}

QTEST_MAIN(TestTicketPages)
#include "tst_ticket_pages.moc"
