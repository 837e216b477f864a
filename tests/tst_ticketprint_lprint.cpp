// The ticket on a label printer set up the driverless way: LPrint with a
// Zebra ZPL printer of 203 dpi, reached through a CUPS queue made with
// lpadmin -m everywhere on the test CUPS server. What LPrint sends to the
// printer (ZPL) is read back: the label's size, and its picture against the
// page Kalvo drew for the same number (the same ticket printed to a cups-pdf
// queue), line by line.
#include "Bericht.h"
#include "Main.h"
#include "PdfFacts.h"
#include "PrintPipeline.h"
#include "PrintWait.h"
#include "StationFixture.h"
#include "TestCups.h"
#include "TestLPrint.h"
#include "TicketLayout.h"
#include "TicketStore.h"
#include "UiFonts.h"
#include "ZplLabel.h"

#include <QLabel>
#include <QTest>

#include <memory>

namespace {
const QString PdfQueue = QStringLiteral("garderobe-test-pdf");
constexpr double DotsPerMm = 203.0 / 25.4;
// The share of a line's ink that may differ between the page and the label.
constexpr double MostInkDifference = 0.1;

// The boxes of the lines of ink of a picture, in mm from its top left
// corner: a line is a run of rows with ink, its box the ink's extent.
struct InkBox {
    double topMm;
    double bottomMm;
    double leftMm;
    double rightMm;
};

QList<InkBox> inkBoxes(const QImage& picture, double dotsPerMm) {
    QList<InkBox> boxes;
    int start = -1;
    int left = picture.width();
    int right = -1;
    for (int y = 0; y <= picture.height(); ++y) {
        int rowLeft = picture.width();
        int rowRight = -1;
        if (y < picture.height()) {
            for (int x = 0; x < picture.width(); ++x) {
                if (qGray(picture.pixel(x, y)) < 128) {
                    rowLeft = qMin(rowLeft, x);
                    rowRight = x;
                }
            }
        }
        const bool ink = rowRight >= 0;
        if (ink) {
            if (start < 0)
                start = y;
            left = qMin(left, rowLeft);
            right = qMax(right, rowRight);
        } else if (start >= 0) {
            boxes.append({start / dotsPerMm, y / dotsPerMm, left / dotsPerMm, (right + 1) / dotsPerMm});
            start = -1;
            left = picture.width();
            right = -1;
        }
    }
    return boxes;
}

// The page of a PDF as 203 dpi dots, black and white, as the label printer
// would get it.
QImage pdfAtPrinterResolution(const QString& pdf) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("page"));
    toolOutput(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-mono"),
                QStringLiteral("-singlefile"), pdf, base});
    return QImage(base + QStringLiteral(".pbm"));
}

// How much of the ink of two lines differs, with their boxes' top left
// corners laid on each other: the black dots of one with no black dot of
// the other within one dot around (the two rasterisers round the edges of
// the strokes their own ways), as a share of the black dots of both.
double inkDifference(const QImage& a, const InkBox& boxA, const QImage& b, const InkBox& boxB,
                     double dotsPerMm) {
    const QPoint originA(qRound(boxA.leftMm * dotsPerMm), qRound(boxA.topMm * dotsPerMm));
    const QPoint originB(qRound(boxB.leftMm * dotsPerMm), qRound(boxB.topMm * dotsPerMm));
    const int width = qRound(qMax(boxA.rightMm - boxA.leftMm, boxB.rightMm - boxB.leftMm) * dotsPerMm);
    const int height = qRound(qMax(boxA.bottomMm - boxA.topMm, boxB.bottomMm - boxB.topMm) * dotsPerMm);
    const auto black = [](const QImage& picture, QPoint at) {
        return picture.valid(at) && qGray(picture.pixel(at)) < 128;
    };
    const auto near = [&](const QImage& picture, QPoint at) {
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (black(picture, at + QPoint(dx, dy)))
                    return true;
            }
        }
        return false;
    };
    int differing = 0;
    int ink = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QPoint inA = originA + QPoint(x, y);
            const QPoint inB = originB + QPoint(x, y);
            if (black(a, inA)) {
                ++ink;
                differing += int(!near(b, inB));
            }
            if (black(b, inB)) {
                ++ink;
                differing += int(!near(a, inA));
            }
        }
    }
    return ink == 0 ? 1.0 : double(differing) / ink;
}

QString describe(const QList<InkBox>& boxes) {
    QStringList lines;
    for (const InkBox& box : boxes)
        lines.append(QStringLiteral("[%1..%2 mm down, %3..%4 mm across]")
                         .arg(box.topMm, 0, 'f', 2)
                         .arg(box.bottomMm, 0, 'f', 2)
                         .arg(box.leftMm, 0, 'f', 2)
                         .arg(box.rightMm, 0, 'f', 2));
    return lines.join(QLatin1Char(' '));
}
} // namespace

class TestTicketPrintLPrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void eightyMillimetreLabel_data();
    void eightyMillimetreLabel();
    void labelTooSmallIsSaid();

private:
    std::unique_ptr<TestLPrint> lprint;
    std::unique_ptr<StationFixture> f;
};

void TestTicketPrintLPrint::initTestCase() {
    if (!TestCups::available())
        QSKIP(qPrintable(TestCups::skipReason()));
    if (!TestLPrint::installed())
        QSKIP("LPrint is not installed (scripts/setup.sh --test installs it)");
    InstallFontSubstitutes();
    // A busy machine may keep a load on the local disk waiting longer than
    // the second after which a station says that its folder cannot be reached.
    KalvoCore::setSilenceLimitForTesting(600000);
}

void TestTicketPrintLPrint::init() {
    f = std::make_unique<StationFixture>();
    QVERIFY(TestCups::prepareQueues({PdfQueue}, PdfQueue));
    lprint = std::make_unique<TestLPrint>();
    QString why;
    QVERIFY2(lprint->start(&why), qPrintable(why));
}

void TestTicketPrintLPrint::cleanup() {
    lprint.reset();
    f.reset();
}

void TestTicketPrintLPrint::cleanupTestCase() {
    if (TestCups::available())
        TestCups::removeAllQueues();
}

void TestTicketPrintLPrint::eightyMillimetreLabel_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("1") << 1;
    QTest::newRow("105") << 105;
}

void TestTicketPrintLPrint::eightyMillimetreLabel() {
    QFETCH(int, number);
    const QString queue = QStringLiteral("Zebra");
    QString why;
    QVERIFY2(lprint->addZebra(queue, QStringLiteral("om_ticket_80x80mm"), &why), qPrintable(why));
    QVERIFY(TestCups::setDefault(queue));
    StationFixture::write(
        f->iniPath, QStringLiteral("[Ticket]\r\nTag=08.03.2024\r\nNr=%1\r\n").arg(number - 1).toLatin1());

    TAusdruck ausdruck;
    TFmain window;
    window.setAusdruck(&ausdruck);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(pressAndWaitForIssue(window));
    // The label fits: nothing to tell the operator.
    QVERIFY2(f->messages.isEmpty(), qPrintable(f->messages.value(0).second));
    QCOMPARE(TTicketStore(f->iniPath).ReadCounter(), number);
    // Both copies went through CUPS to LPrint, which finished them.
    QTRY_COMPARE_WITH_TIMEOUT(TestCups::completedJobs(queue), 2, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(lprint->completedJobs(), 2, 60000);

    const ZplLabel label = readZpl(lprint->lastJob(queue));
    QVERIFY2(label.problem.isEmpty(), qPrintable(label.problem));
    // 80 mm at 203 dpi: 639 dots; LPrint gives the label 637 (its
    // printable width) and a graphic of whole bytes.
    const int side = qRound(80 * DotsPerMm);
    QVERIFY2(qAbs(label.widthDots - side) <= 3, qPrintable(QString::number(label.widthDots)));
    QVERIFY2(qAbs(label.picture.height() - side) <= 3, qPrintable(QString::number(label.picture.height())));
    QVERIFY2(qAbs(label.picture.width() - side) <= 8, qPrintable(QString::number(label.picture.width())));

    // The label shows what the page shows: the same ticket, drawn for the
    // PDF printer, in three lines at the places the layout gives them.
    const PrintOutcome onPaper = printTicketAndWait(ausdruck, number, 0);
    QVERIFY2(!onPaper.failed(), qPrintable(onPaper.error));
    const QStringList pdfs = TestCups::waitForJobFiles(PdfQueue, 1);
    QCOMPARE(pdfs.size(), 1);
    const QString layout =
        TicketLayout::problem(pdfs[0], QStringLiteral("08.03.2024"), QString::number(number));
    QVERIFY2(layout.isEmpty(), qPrintable(layout));
    const QImage drawn = pdfAtPrinterResolution(pdfs[0]);
    const QList<InkBox> page = inkBoxes(drawn, DotsPerMm);
    const QList<InkBox> printed = inkBoxes(label.picture, DotsPerMm);
    QVERIFY2(page.size() == 3 && printed.size() == 3,
             qPrintable(QStringLiteral("page %1; label %2").arg(describe(page), describe(printed))));
    for (qsizetype i = 0; i < page.size(); ++i) {
        // Within half a millimetre (four dots) on every side.
        const bool same = qAbs(page[i].topMm - printed[i].topMm) <= 0.5 &&
                          qAbs(page[i].bottomMm - printed[i].bottomMm) <= 0.5 &&
                          qAbs(page[i].leftMm - printed[i].leftMm) <= 0.5 &&
                          qAbs(page[i].rightMm - printed[i].rightMm) <= 0.5;
        QVERIFY2(same, qPrintable(QStringLiteral("line %1: page %2; label %3")
                                      .arg(i + 1)
                                      .arg(describe({page[i]}), describe({printed[i]}))));
        // And the same glyphs in it, dot for dot but for the edges.
        const double difference = inkDifference(drawn, page[i], label.picture, printed[i], DotsPerMm);
        qInfo("line %d: %.0f %% of the ink differs", int(i + 1), difference * 100);
        QVERIFY2(difference < MostInkDifference,
                 qPrintable(QStringLiteral("line %1: %2 %% of the ink differs from the page")
                                .arg(i + 1)
                                .arg(difference * 100, 0, 'f', 0)));
    }
}

void TestTicketPrintLPrint::labelTooSmallIsSaid() {
    // Labels of 50 x 30 mm loaded: the ticket still goes out as it is laid
    // out, and the operator is told once per issue, as for too small paper.
    const QString queue = QStringLiteral("Zebra-klein");
    QString why;
    QVERIFY2(lprint->addZebra(queue, QStringLiteral("om_small_50x30mm"), &why), qPrintable(why));
    QVERIFY(TestCups::setDefault(queue));
    TAusdruck ausdruck;
    TFmain window;
    window.setAusdruck(&ausdruck);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(pressAndWaitForIssue(window));
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join(QLatin1Char('\n'))));
    QCOMPARE(f->messages.size(), 1);
    QCOMPARE(f->messages[0].first, Messages::Kind::Warning);
    QCOMPARE(f->messages[0].second,
             QStringLiteral("Das Papier des Druckers Zebra-klein (50 × 30 mm) ist kleiner als die Marke "
                            "(80 × 80 mm): Was über den Rand reicht, fehlt auf dem Papier."));
    QCOMPARE(window.lnr->text(), QStringLiteral("1"));
    QTRY_COMPARE_WITH_TIMEOUT(TestCups::completedJobs(queue), 2, 60000);
    // The next issue tells it again, once.
    QVERIFY(pressAndWaitForIssue(window));
    QCOMPARE(f->messages.size(), 2);
}

QTEST_MAIN(TestTicketPrintLPrint)
#include "tst_ticketprint_lprint.moc"
