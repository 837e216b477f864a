// What the operator and the manager are told of a queue that holds their
// jobs, from the state the print server reports.
#include "PrinterState.h"

#include <QTest>

// The rows fill a PrinterState by hand, so the wording is tested with no print server running. An
// empty expected text means that the queue holds nothing.
class TestPrinterState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holdText_data();
    void holdText();
};

// The kind travels as an int, which a test column takes without registering the enum; holdText()
// casts it back.
void TestPrinterState::holdText_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    const int idle = int(PrinterState::Kind::Idle);
    const int processing = int(PrinterState::Kind::Processing);
    const int stopped = int(PrinterState::Kind::Stopped);
    QTest::newRow("idle") << idle << QStringList() << QString() << QString();
    QTest::newRow("printing") << processing << QStringList{QStringLiteral("connecting-to-device")}
                              << QString() << QString();
    QTest::newRow("little paper left: a warning only")
        << idle << QStringList{QStringLiteral("media-low-warning")} << QString() << QString();
    // The same media-empty that counts as an error further down is ignored here: the ending
    // -report decides, not the keyword alone.
    QTest::newRow("a report only") << idle << QStringList{QStringLiteral("media-empty-report")} << QString()
                                   << QString();
    // The stopped kind gives "ist angehalten". The reason paused adds nothing to the text once a
    // real cause stands beside it.
    QTest::newRow("out of paper, stopped")
        << stopped << QStringList{QStringLiteral("media-empty-error"), QStringLiteral("paused")} << QString()
        << QStringLiteral("Der Drucker Bon ist angehalten: kein Papier");
    // The same error on a queue that is not stopped gives "meldet" instead.
    QTest::newRow("out of paper, still taking jobs")
        << processing << QStringList{QStringLiteral("media-empty-error")} << QString()
        << QStringLiteral("Der Drucker Bon meldet: kein Papier");
    // Several causes are joined by a comma in the order reported. cover-open has no ending and
    // still counts.
    QTest::newRow("jam and open cover")
        << stopped << QStringList{QStringLiteral("media-jam-error"), QStringLiteral("cover-open")}
        << QString() << QStringLiteral("Der Drucker Bon ist angehalten: Papierstau, eine Klappe ist offen");
    QTest::newRow("offline") << processing << QStringList{QStringLiteral("offline-error")} << QString()
                             << QStringLiteral("Der Drucker Bon meldet: nicht verbunden");
    // The message "Paused" is not passed on to the reader; the German wording takes its place.
    QTest::newRow("stopped by hand") << stopped << QStringList{QStringLiteral("paused")}
                                     << QStringLiteral("Paused")
                                     << QStringLiteral(
                                            "Der Drucker Bon ist angehalten: in der Druckerverwaltung "
                                            "angehalten");
    // A message of somebody's own replaces that wording.
    QTest::newRow("stopped by hand, with a reason given")
        << stopped << QStringList{QStringLiteral("paused")} << QStringLiteral("Bonrolle wird gewechselt")
        << QStringLiteral("Der Drucker Bon ist angehalten: Bonrolle wird gewechselt");
    // With neither reason nor message the sentence ends without a colon.
    QTest::newRow("stopped, nothing said")
        << stopped << QStringList() << QString() << QStringLiteral("Der Drucker Bon ist angehalten");
}

void TestPrinterState::holdText() {
    QFETCH(int, kind);
    QFETCH(QStringList, reasons);
    QFETCH(QString, message);
    QFETCH(QString, text);
    PrinterState state;
    state.kind = PrinterState::Kind(kind);
    state.reasons = reasons;
    state.message = message;
    QCOMPARE(state.holdText(QStringLiteral("Bon")), text);
    // Both answers must agree: holdsJobs() is true exactly when there is a text to show.
    QCOMPARE(state.holdsJobs(), !text.isEmpty());
}

QTEST_GUILESS_MAIN(TestPrinterState)
#include "tst_printer_state.moc"
