// Ostrim's "Drucken" on the test CUPS server, read back from the PDFs that the
// cups-pdf queues write.
#include "Messages.h"
#include "OstrimFixture.h"
#include "PdfFacts.h"
#include "PrintGate.h"
#include "PrintService.h"
#include "TestCups.h"
#include "UiFonts.h"

#include "TextPane.h"
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {
// QueueB is made the default before each test. QueueA is there so that a job sent to a wrong queue
// can be noticed.
const QString QueueA = QStringLiteral("garderobe-test-a");
const QString QueueB = QStringLiteral("garderobe-test-b");
} // namespace

class TestOstrimPrint : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { f.reset(); }
    void cleanupTestCase();

    void printsListingOnDefaultPrinter();
    void printsWhatIsShown();
    void longTextRunsOverPages();
    void noDefaultPrinter();
    void printsInsideThePrintersBorder();
    void stoppedQueueIsReported();
    void keyboardBackOnDruckenAfterItsMessage();
    void longPrintoutAsksFirst_data();
    void longPrintoutAsksFirst();
    void longPrintoutCancelled();
    void countOfALongPrintoutCancelled();
    void countingWindowGoneBeforeTheQuestion();

private:
    std::unique_ptr<Tfauswertung> loggedIn() { return startOstrim(typePin(Tfauswertung::DefaultPin())); }
    std::unique_ptr<StationFixture> f;
};

void TestOstrimPrint::initTestCase() {
    // A skip in initTestCase() skips all the tests of the class, so the others need not ask for
    // the server.
    if (!TestCups::available())
        QSKIP(qPrintable(TestCups::skipReason()));
    InstallFontSubstitutes();
}

void TestOstrimPrint::init() {
    f = std::make_unique<StationFixture>();
    QVERIFY(TestCups::prepareQueues({QueueA, QueueB}, QueueB));
}

void TestOstrimPrint::cleanupTestCase() {
    // Without a server there are no queues to remove.
    if (TestCups::available())
        TestCups::removeAllQueues();
}

void TestOstrimPrint::printsListingOnDefaultPrinter() {
    StationFixture::write(f->iniPath, "[07.03.2024]\r\nNr=12\r\n[08.03.2024]\r\nNr=57\r\n");
    const auto window = loggedIn();
    QTest::mouseClick(window->SpeedButton3, Qt::LeftButton);
    QVERIFY(clickAndWaitForPrint(*window, window->pbtprint));
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join(QLatin1Char('\n'))));
    const QStringList files = TestCups::waitForJobFiles(QueueB, 1);
    QCOMPARE(files.size(), 1);
    // The job went to the default queue and not to the other one as well.
    QVERIFY(TestCups::jobFiles(QueueA).isEmpty());
    const PdfFacts pdf = readPdf(files[0]);
    QCOMPARE(pdf.pages, 1);
    QVERIFY2(pdf.text.contains(QStringLiteral("Ostrim")), qPrintable(pdf.text));
    QVERIFY(pdf.line(QStringLiteral("07.03.2024: 12")));
    QVERIFY(pdf.line(QStringLiteral("08.03.2024: 57")));
    // The title is not in the PDF, so it is looked up on the server by the job id that belongs to
    // the file.
    QCOMPARE(TestCups::jobNames().value(TestCups::jobIdOfFile(files[0])), QStringLiteral("Garderobe"));
}

void TestOstrimPrint::printsWhatIsShown() {
    const auto window = loggedIn();
    window->Protokoll->setPlainText(QStringLiteral("Kassensturz am Abend"));
    QVERIFY(clickAndWaitForPrint(*window, window->pbtprint));
    const QStringList files = TestCups::waitForJobFiles(QueueB, 1);
    QCOMPARE(files.size(), 1);
    const PdfFacts pdf = readPdf(files[0]);
    const auto line = pdf.line(QStringLiteral("Kassensturz am Abend"));
    QVERIFY(line);
    // Only the text, from the printable area's top left corner as the queue reports it.
    QCOMPARE(pdf.words.size(), 3);
    // The border is asked from the queue and not written down here, so the check follows whatever
    // paper the queue reports.
    const PrintQueue::Paper paper = PrintService().paper(QueueB);
    QVERIFY2(qAbs(line->xMin * MmPerPt - paper.marginsMm.left()) <= 0.6,
             qPrintable(QStringLiteral("left at %1 mm, border %2 mm")
                            .arg(line->xMin * MmPerPt)
                            .arg(paper.marginsMm.left())));
    // Vertically the baseline, the bottom of the ink of a line without
    // descenders: the line's top, plus the ascent of the 12-point font.
    const QList<InkBand> bands = inkBands(files[0]);
    QCOMPARE(bands.size(), 1);
    // The ascent is 0.905 * 12 = 10.86 points, about 3.8 mm below the top of the printable area.
    const double baselineMm = paper.marginsMm.top() + 0.905 * 12 * MmPerPt;
    QVERIFY2(qAbs(bands[0].bottomMm - baselineMm) <= 0.5,
             qPrintable(
                 QStringLiteral("baseline at %1 mm, expected %2 mm").arg(bands[0].bottomMm).arg(baselineMm)));
    // Printing leaves the text in the window as it was.
    QCOMPARE(window->Protokoll->toPlainText(), QStringLiteral("Kassensturz am Abend"));
}

void TestOstrimPrint::longTextRunsOverPages() {
    QByteArray log;
    for (int number = 1; number <= 150; ++number)
        log += "08.03.2024 14:05:09 " + QByteArray::number(number) + "\r\n";
    StationFixture::write(f->logPath, log);
    // A few pages are printed without a question.
    QStringList asked;
    // The asker notes each question and answers no. A question asked by mistake would so both stop
    // the printout and show up in the list.
    Messages::setAsker([&asked](const QString&, const QString& text) {
        asked.append(text);
        return false;
    });
    const auto window = loggedIn();
    QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
    QVERIFY(clickAndWaitForPrint(*window, window->pbtprint));
    const QStringList files = TestCups::waitForJobFiles(QueueB, 1);
    QCOMPARE(files.size(), 1);
    const PdfFacts pdf = readPdf(files[0]);
    QVERIFY2(pdf.pages >= 3, qPrintable(QString::number(pdf.pages)));
    QVERIFY(pdf.line(QStringLiteral("08.03.2024 14:05:09 1")));
    QVERIFY(pdf.line(QStringLiteral("08.03.2024 14:05:09 150")));
    // Ties the length of this log to the limit. If the limit were lowered below it, a question
    // would be right and this test would need a shorter log.
    QVERIFY(pdf.pages <= TPrintGate::LongPrintPages);
    QCOMPARE(asked, QStringList());
}

void TestOstrimPrint::longPrintoutAsksFirst_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("Nein: nothing printed") << false;
    QTest::newRow("Ja: printed") << true;
}

// Prints 1500 lines, more than the limit allows without a question, once for each answer. The
// question is caught by the asker, so no box waits for a click, and it must come exactly once.
void TestOstrimPrint::longPrintoutAsksFirst() {
    QFETCH(bool, yes);
    QByteArray log;
    for (int number = 1; number <= 1500; ++number)
        log += "08.03.2024 14:05:09 " + QByteArray::number(number) + "\r\n";
    StationFixture::write(f->logPath, log);
    QStringList asked;
    Messages::setAsker([&asked, yes](const QString&, const QString& text) {
        asked.append(text);
        return yes;
    });
    const auto window = loggedIn();
    QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
    // Counted before the click, as the server may already know other jobs.
    const int jobsBefore = TestCups::jobNames().size();
    QVERIFY(clickAndWaitForPrint(*window, window->pbtprint));
    QCOMPARE(asked.size(), 1);
    // The pattern covers the whole question and keeps the number of pages, which is compared with
    // the finished PDF further down.
    const QRegularExpressionMatch question =
        QRegularExpression(QStringLiteral("^Der Ausdruck hat (\\d+) Seiten\\. Drucken\\?$")).match(asked[0]);
    QVERIFY2(question.hasMatch(), qPrintable(asked[0]));
    // Holds for both answers: saying no is not reported as an error or a warning.
    QVERIFY(f->messages.isEmpty());
    if (!yes) {
        QCOMPARE(TestCups::jobNames().size(), jobsBefore);
        return;
    }
    // As many pages as the question said.
    const QStringList files = TestCups::waitForJobFiles(QueueB, 1);
    QCOMPARE(files.size(), 1);
    const PdfFacts pdf = readPdf(files[0]);
    QCOMPARE(pdf.pages, question.captured(1).toInt());
    QVERIFY(pdf.pages > TPrintGate::LongPrintPages);
    QVERIFY(pdf.line(QStringLiteral("08.03.2024 14:05:09 1500")));
}

void TestOstrimPrint::countOfALongPrintoutCancelled() {
    // Tens of thousands of pages take seconds to count: a window says so
    // and stops the count with "Abbrechen"; nothing is printed or asked.
    QByteArray log;
    for (int number = 1; number <= 2000000; ++number)
        log += "08.03.2024 14:05:09 " + QByteArray::number(number) + "\r\n";
    StationFixture::write(f->logPath, log);
    bool asked = false;
    // The assignment is also the answer, yes. A question after the cancel would thus be noticed
    // here and could lead on to a job as well.
    Messages::setAsker([&asked](const QString&, const QString&) { return asked = true; });
    const auto window = loggedIn();
    QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
    const int jobsBefore = TestCups::jobNames().size();
    // The spy is set up before the click, so the end of the print can't be missed.
    QSignalSpy ended(window->printGate(), &TPrintGate::printEnded);
    QTest::mouseClick(window->pbtprint, Qt::LeftButton);
    QProgressDialog* counting = nullptr;
    // The window appears only some time after the click, so it is looked up again on each try. The
    // pointer keeps the last result for the lines below.
    QTRY_VERIFY_WITH_TIMEOUT((counting = window->findChild<QProgressDialog*>(QStringLiteral("pageCount"))) &&
                                 counting->isVisible(),
                             120000);
    QCOMPARE(counting->labelText(), QStringLiteral("Die Seiten des Ausdrucks werden gezählt …"));
    auto* cancel = counting->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Abbrechen"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The end may have been signalled already during the click, and wait() sees only signals that
    // come after it is called. Hence the look at the spy first.
    QVERIFY(!ended.isEmpty() || ended.wait(120000));
    QVERIFY(!asked);
    QVERIFY(f->messages.isEmpty());
    QCOMPARE(TestCups::jobNames().size(), jobsBefore);
    // After a cancel the button can be used again for the next printout.
    QVERIFY(window->pbtprint->isEnabled());
}

void TestOstrimPrint::longPrintoutCancelled() {
    // Some thousand pages: "Abbrechen" in the progress window stops them.
    QByteArray log;
    for (int number = 1; number <= 200000; ++number)
        log += "08.03.2024 14:05:09 " + QByteArray::number(number) + "\r\n";
    StationFixture::write(f->logPath, log);
    // The question about the long printout is answered with yes, so that the work goes on to the
    // drawing, which is what gets cancelled here.
    Messages::setAsker([](const QString&, const QString&) { return true; });
    const auto window = loggedIn();
    QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
    const int jobsBefore = TestCups::jobNames().size();
    QSignalSpy ended(window->printGate(), &TPrintGate::printEnded);
    QTest::mouseClick(window->pbtprint, Qt::LeftButton);
    QProgressDialog* progress = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (progress = window->findChild<QProgressDialog*>(QStringLiteral("printProgress"))) &&
            progress->isVisible(),
        120000);
    QCOMPARE(progress->labelText(), QStringLiteral("Der Ausdruck wird erstellt …"));
    // Pages are being drawn: the window says how far it is.
    QTRY_VERIFY_WITH_TIMEOUT(progress->value() > 0, 120000);
    // Still below the maximum, so the cancel comes in the middle of the drawing and not after its
    // last page.
    QVERIFY(progress->value() < progress->maximum());
    auto* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Abbrechen"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!ended.isEmpty() || ended.wait(120000));
    QVERIFY(f->messages.isEmpty());
    QCOMPARE(TestCups::jobNames().size(), jobsBefore);
    // Waited for and not checked at once, as the window may be removed only when the event loop
    // runs again.
    QTRY_VERIFY(!window->findChild<QProgressDialog*>(QStringLiteral("printProgress")));
    QVERIFY(window->pbtprint->isEnabled());
}

void TestOstrimPrint::noDefaultPrinter() {
    TestCups::clearDefault();
    const auto window = loggedIn();
    // A widget has the focus only while its window is the active one, so the check of the focus
    // below needs this first.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const QString before = window->Protokoll->toPlainText();
    const int jobsBefore = TestCups::jobNames().size();
    QVERIFY(clickAndWaitForPrint(*window, window->pbtprint));
    QCOMPARE(f->errors(), QStringList{QStringLiteral("Zur Zeit ist kein Standarddrucker gewählt.")});
    // After its message the focus is back on "Drucken", where the person was.
    QVERIFY(window->pbtprint->hasFocus());
    // No job reached the server, and the text shown is still the one from before the click.
    QCOMPARE(TestCups::jobNames().size(), jobsBefore);
    QCOMPARE(window->Protokoll->toPlainText(), before);
}

void TestOstrimPrint::printsInsideThePrintersBorder() {
    // An office printer that cannot print the outer 6 mm of its paper
    // (17 points in its PPD): the listing starts at the corner of what it
    // prints, not at the sheet's, so no character is cut off.
    constexpr int borderPt = 17;
    // 17 points are 17 * 25.4 / 72, or about 6.0 mm.
    constexpr double borderMm = borderPt * 25.4 / 72;
    QTemporaryDir dir;
    const QString ppd = dir.filePath(QStringLiteral("bordered.ppd"));
    QVERIFY(TestCups::writeBorderedPpd(ppd, borderPt));
    const QString queue = QStringLiteral("garderobe-test-border");
    // The PPD must be written before the queue is made from it, and the queue must exist before it
    // becomes the default.
    QVERIFY(TestCups::addQueue(queue, ppd));
    QVERIFY(TestCups::setDefault(queue));

    // The border is first checked as the print service reports it. A wrong place on the page below
    // is then a matter of the printing and not of the reading of the PPD.
    const PrintQueue::Paper paper = PrintService().paper(queue);
    QVERIFY2(qAbs(paper.marginsMm.left() - borderMm) <= 0.1 &&
                 qAbs(paper.marginsMm.top() - borderMm) <= 0.1 &&
                 qAbs(paper.marginsMm.right() - borderMm) <= 0.1 &&
                 qAbs(paper.marginsMm.bottom() - borderMm) <= 0.1,
             qPrintable(QStringLiteral("border %1 %2 %3 %4 mm")
                            .arg(paper.marginsMm.left())
                            .arg(paper.marginsMm.top())
                            .arg(paper.marginsMm.right())
                            .arg(paper.marginsMm.bottom())));

    const auto window = loggedIn();
    window->Protokoll->setPlainText(QStringLiteral("Kassensturz am Abend"));
    QVERIFY(clickAndWaitForPrint(*window, window->pbtprint));
    QVERIFY2(f->errors().isEmpty(), qPrintable(f->errors().join(QLatin1Char('\n'))));
    const QStringList files = TestCups::waitForJobFiles(queue, 1);
    QCOMPARE(files.size(), 1);
    const PdfFacts pdf = readPdf(files[0]);
    const auto line = pdf.line(QStringLiteral("Kassensturz am Abend"));
    QVERIFY(line);
    QVERIFY2(
        qAbs(line->xMin * MmPerPt - borderMm) <= 0.6,
        qPrintable(QStringLiteral("left at %1 mm, border %2 mm").arg(line->xMin * MmPerPt).arg(borderMm)));
    const QList<InkBand> bands = inkBands(files[0]);
    QCOMPARE(bands.size(), 1);
    // About 6.0 mm of border and 3.8 mm of ascent put the baseline near 9.8 mm from the top of the
    // sheet.
    const double baselineMm = borderMm + 0.905 * 12 * MmPerPt;
    QVERIFY2(qAbs(bands[0].bottomMm - baselineMm) <= 0.5,
             qPrintable(
                 QStringLiteral("baseline at %1 mm, expected %2 mm").arg(bands[0].bottomMm).arg(baselineMm)));
}

void TestOstrimPrint::stoppedQueueIsReported() {
    // cupsdisable stops the printing only. The queue still accepts jobs and keeps them, which is
    // why a job can wait in it.
    TestCups::run(QStringLiteral("cupsdisable"), {QueueB});
    const auto window = loggedIn();
    QVERIFY(clickAndWaitForPrint(*window, window->pbtprint));
    QCOMPARE(f->errors(), QStringList());
    // One message, and a warning rather than an error, since the printout is not lost.
    QCOMPARE(f->messages.size(), 1);
    QCOMPARE(f->messages[0].first, Messages::Kind::Warning);
    QCOMPARE(
        f->messages[0].second,
        QStringLiteral("Der Drucker %1 ist angehalten: in der Druckerverwaltung angehalten. Der Ausdruck "
                       "wartet in der Warteschlange.")
            .arg(QueueB));
    QCOMPARE(TestCups::pendingJobs(QueueB), 1);
    // Once the queue runs again the waiting job must come out as a file, which proves that the
    // warning told the truth.
    TestCups::run(QStringLiteral("cupsenable"), {QueueB});
    QCOMPARE(TestCups::waitForJobFiles(QueueB, 1).size(), 1);
}

void TestOstrimPrint::keyboardBackOnDruckenAfterItsMessage() {
    // The receipt printer's queue is stopped. The manager presses Space on
    // "Drucken", reads the message, closes it with Return and presses Space
    // again: that prints once more, where the keyboard was, and opens
    // nothing else ("Drucken" was disabled while it printed, and the focus
    // had passed on to "Übersicht").
    TestCups::run(QStringLiteral("cupsdisable"), {QueueB});
    Messages::resetPresenter();
    const auto window = loggedIn();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->pbtprint->setFocus(Qt::TabFocusReason);
    // Each box, once it is on screen, read and closed with Return.
    QStringList said;
    QTimer look;
    connect(&look, &QTimer::timeout, window.get(), [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && box->isVisible()) {
            said.append(box->text());
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    look.start(10);
    QSignalSpy ended(window->printGate(), &TPrintGate::printEnded);
    for (int print = 1; print <= 2; ++print) {
        // The keyboard comes back as the window is active again.
        QTRY_COMPARE(QApplication::focusWidget(), window->pbtprint);
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused, Qt::Key_Space);
        QVERIFY(ended.size() >= print || ended.wait(120000));
        QCOMPARE(said.size(), print);
    }
    const QString notice =
        QStringLiteral("Der Drucker %1 ist angehalten: in der Druckerverwaltung angehalten. Der "
                       "Ausdruck wartet in der Warteschlange.")
            .arg(QueueB);
    QCOMPARE(said, (QStringList{notice, notice}));
    QTRY_COMPARE(QApplication::focusWidget(), window->pbtprint);
    QVERIFY(!window->overview());
    QCOMPARE(TestCups::pendingJobs(QueueB), 2);
    TestCups::run(QStringLiteral("cupsenable"), {QueueB});
    QCOMPARE(TestCups::waitForJobFiles(QueueB, 2).size(), 2);
}

void TestOstrimPrint::countingWindowGoneBeforeTheQuestion() {
    // A log long enough that its pages take a while to count: the window
    // that says so shows. Once counted, the question stands alone on the
    // screen: the counting window is gone, not left under it.
    QByteArray log;
    for (int number = 1; number <= 2000000; ++number)
        log += "08.03.2024 14:05:09 " + QByteArray::number(number) + "\r\n";
    StationFixture::write(f->logPath, log);
    bool countingShown = false;
    QStringList asked;
    QStringList countingAtTheQuestion;
    const auto window = loggedIn();
    Messages::setAsker([&](const QString&, const QString& text) {
        asked.append(text);
        for (QProgressDialog* counting :
             window->findChildren<QProgressDialog*>(QStringLiteral("pageCount"))) {
            if (counting->isVisible())
                countingAtTheQuestion.append(counting->labelText());
        }
        return false;
    });
    QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
    const int jobsBefore = TestCups::jobNames().size();
    QSignalSpy ended(window->printGate(), &TPrintGate::printEnded);
    QTimer look;
    connect(&look, &QTimer::timeout, window.get(), [&] {
        const auto* counting = window->findChild<QProgressDialog*>(QStringLiteral("pageCount"));
        countingShown = countingShown || (counting && counting->isVisible());
    });
    look.start(10);
    QTest::mouseClick(window->pbtprint, Qt::LeftButton);
    QVERIFY(!ended.isEmpty() || ended.wait(300000));
    QVERIFY2(countingShown, "the count was over before its window showed");
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked[0].startsWith(QStringLiteral("Der Ausdruck hat ")), qPrintable(asked[0]));
    QCOMPARE(countingAtTheQuestion, QStringList());
    QCOMPARE(TestCups::jobNames().size(), jobsBefore);
}

// The tests show widgets and click them, so they need the main function that creates a
// QApplication.
QTEST_MAIN(TestOstrimPrint)
#include "tst_ostrim_print.moc"
