// Ostrim's text area edited as a person does: typing, line breaks, deleting,
// selecting with Shift and the mouse, the clipboard; and a text of a million
// lines taken whole.
#include "TextArea.h"
#include "TextPane.h"
#include "UiFonts.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {
// Plays a script of keys: plain characters are typed, "<Name>" is a key, with
// "S-" for Shift and "C-" for Ctrl before its name.
void play(QWidget* target, const QString& script) {
    // QMap::value gives a default key of 0 for a name not listed, so a new name in a script needs
    // its entry here first. The lookup is case-sensitive, and the single letters serve shortcuts
    // such as "<C-a>".
    static const QMap<QString, Qt::Key> keys{
        {QStringLiteral("Left"), Qt::Key_Left},     {QStringLiteral("Right"), Qt::Key_Right},
        {QStringLiteral("Up"), Qt::Key_Up},         {QStringLiteral("Down"), Qt::Key_Down},
        {QStringLiteral("Home"), Qt::Key_Home},     {QStringLiteral("End"), Qt::Key_End},
        {QStringLiteral("Return"), Qt::Key_Return}, {QStringLiteral("Backspace"), Qt::Key_Backspace},
        {QStringLiteral("Delete"), Qt::Key_Delete}, {QStringLiteral("a"), Qt::Key_A},
        {QStringLiteral("c"), Qt::Key_C},           {QStringLiteral("x"), Qt::Key_X},
        {QStringLiteral("v"), Qt::Key_V},           {QStringLiteral("PageDown"), Qt::Key_PageDown}};
    for (qsizetype i = 0; i < script.size(); ++i) {
        // As '<' opens a name, a script cannot type that character itself.
        if (script[i] != QLatin1Char('<')) {
            // toLatin1 gives 0 for a character outside Latin-1, so scripts keep to Latin-1 text.
            QTest::keyClick(target, script[i].toLatin1());
            continue;
        }
        // For "<S-Left>" at i = 0, end is 7 and the name is "S-Left". Each '<' needs its '>',
        // since i continues from end below.
        const qsizetype end = script.indexOf(QLatin1Char('>'), i);
        QString name = script.mid(i + 1, end - i - 1);
        Qt::KeyboardModifiers modifiers;
        // Prefixes are peeled off one at a time, so "C-S-End" sets both modifiers. The size test
        // stops at a bare key: "C-a" becomes "a".
        while (name.size() > 2 && name[1] == QLatin1Char('-')) {
            modifiers |= name[0] == QLatin1Char('S') ? Qt::ShiftModifier : Qt::ControlModifier;
            name = name.mid(2);
        }
        QTest::keyClick(target, keys.value(name), modifiers);
        // Stops on the '>', and the loop's ++i steps over it to the next character.
        i = end;
    }
}
} // namespace

// Each test builds its own widget, so no text, caret or selection passes from one to the next. Qt
// Test runs the private slots, and takes the rows for editing() from editing_data().
class TestTextArea : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallFontSubstitutes(); }
    void editing_data();
    void editing();
    void clipboard();
    void mousePlacesCaretAndSelects();
    void linesPastTheLimit();
    void paneSaysChangedOnceWithTheNewText();
};

void TestTextArea::editing_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QPoint>("caret"); // column, line
    QTest::newRow("typing") << ""
                            << "Kasse 57"
                            << "Kasse 57" << QPoint(8, 0);
    QTest::newRow("line break") << ""
                                << "ab<Return>cd"
                                << "ab\ncd" << QPoint(2, 1);
    QTest::newRow("break in a line") << "abcd"
                                     << "<Right><Right><Return>"
                                     << "ab\ncd" << QPoint(0, 1);
    // The caret ends where the two lines met, at column 2, not at the start or end of the joined
    // line.
    QTest::newRow("Backspace joins lines") << "ab\ncd"
                                           << "<Down><Home><Backspace>"
                                           << "abcd" << QPoint(2, 0);
    QTest::newRow("Delete joins lines") << "ab\ncd"
                                        << "<End><Delete>"
                                        << "abcd" << QPoint(2, 0);
    // Nothing stands before the caret, so the text stays as it was, and editing() then expects no
    // change signal.
    QTest::newRow("Backspace at the start") << "ab"
                                            << "<Backspace>"
                                            << "ab" << QPoint(0, 0);
    QTest::newRow("Delete at the end") << "ab"
                                       << "<C-End><Delete>"
                                       << "ab" << QPoint(2, 0);
    // The first typed character replaces the selected "57" and the second follows it: 12
    // characters left plus 2 typed put the caret at column 14.
    QTest::newRow("select back and type") << "08.03.2024: 57"
                                          << "<End><S-Left><S-Left>12"
                                          << "08.03.2024: 12" << QPoint(14, 0);
    QTest::newRow("select over lines and delete") << "xy\nxy\nxy"
                                                  << "<Right><S-Down><S-Down><Delete>"
                                                  << "xy" << QPoint(1, 0);
    QTest::newRow("select all and type") << "one\ntwo"
                                         << "<C-a>x"
                                         << "x" << QPoint(1, 0);
    // The caret starts down from column 6, has to stop at column 2 in the short line, and must
    // come back to column 6 in the third. X then goes in at the end, leaving it at 7.
    QTest::newRow("up and down keep the place") << "abcdef\nab\nabcdef"
                                                << "<End><Down><Down>X"
                                                << "abcdef\nab\nabcdefX" << QPoint(7, 2);
    QTest::newRow("to the end and the start") << "one\ntwo"
                                              << "<C-End>!<C-Home>?"
                                              << "?one\ntwo!" << QPoint(1, 0);
}

void TestTextArea::editing() {
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QFETCH(QPoint, caret);
    TTextArea area;
    area.resize(262, 256);
    area.setPlainText(before);
    area.show();
    // The spy is attached after the text is set, so it counts only signals caused by the keys.
    QSignalSpy changes(&area, &TTextArea::textChanged);
    play(&area, keys);
    QCOMPARE(area.toPlainText(), after);
    QCOMPARE(area.caret(), caret);
    QCOMPARE(area.blockCount(), int(after.count(QLatin1Char('\n')) + 1));
    // Asks only whether a signal came, not how many: a script of several keys may send several.
    QCOMPARE(changes.isEmpty(), after == before);
}

void TestTextArea::clipboard() {
    TTextArea area;
    area.setPlainText(QStringLiteral("08.03.2024 14:05:09 57\n08.03.2024 14:05:12 58"));
    area.show();
    // Shift+Down reaches the start of the second line and Shift+End its end, so the whole text is
    // copied.
    play(&area, QStringLiteral("<S-Down><S-End><C-c>"));
    QCOMPARE(QGuiApplication::clipboard()->text(), area.toPlainText());
    // Return adds an empty third line. The two pasted lines fill it and add a fourth, hence 4
    // blocks.
    play(&area, QStringLiteral("<C-End><Return><C-v>"));
    QCOMPARE(area.blockCount(), 4);
    QCOMPARE(area.line(area.blockCount() - 1), QStringLiteral("08.03.2024 14:05:12 58"));
    play(&area, QStringLiteral("<S-Home><C-x>"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("08.03.2024 14:05:12 58"));
    QCOMPARE(area.line(area.blockCount() - 1), QString());
    // A pasted text with Windows line ends keeps no stray CR.
    QGuiApplication::clipboard()->setText(QStringLiteral("a\r\nb"));
    play(&area, QStringLiteral("<C-v>"));
    QCOMPARE(area.blockCount(), 5);
    QCOMPARE(area.line(3), QStringLiteral("a"));
    QCOMPARE(area.line(4), QStringLiteral("b"));
}

void TestTextArea::mousePlacesCaretAndSelects() {
    TTextArea area;
    area.resize(262, 256);
    area.setPlainText(QStringLiteral("first line\nsecond line\nthird"));
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // Clicks aim at the middle of a line: line / 2 for the first, line + line / 2 for the second.
    const int line = area.fontMetrics().lineSpacing();
    // Far right of the second line: its end.
    QTest::mouseClick(area.viewport(), Qt::LeftButton, {}, QPoint(240, line + line / 2));
    QCOMPARE(area.caret(), QPoint(11, 1));
    QVERIFY(area.hasFocus());
    // From the start of the first line to the end of the second, with Shift.
    QTest::mouseClick(area.viewport(), Qt::LeftButton, {}, QPoint(1, line / 2));
    // The plain click before this one sets the anchor, and Shift keeps it while the caret moves.
    QTest::mouseClick(area.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(240, line + line / 2));
    QCOMPARE(area.selectedText(), QStringLiteral("first line\nsecond line"));
}

void TestTextArea::linesPastTheLimit() {
    // As many lines as cross the pane's limit for the fast view (where a log
    // of a million lines is shown), no more: the keys at the far end.
    constexpr int LinesPastTheLimit = int(TTextPane::LargeTextLines) + 1;
    QStringList lines;
    lines.reserve(LinesPastTheLimit);
    for (int i = 1; i <= LinesPastTheLimit; ++i)
        lines.append(QStringLiteral("08.03.2024 14:05:09 %1").arg(i));
    TTextArea area;
    area.resize(262, 256);
    area.setLines(lines);
    area.show();
    QCOMPARE(area.blockCount(), LinesPastTheLimit);
    // The scroll bar counts in lines: its maximum is the first line shown at the bottom, and a
    // page step more reaches the line count.
    QCOMPARE(area.verticalScrollBar()->maximum() + area.verticalScrollBar()->pageStep(), LinesPastTheLimit);
    play(&area, QStringLiteral("<C-End>"));
    QCOMPARE(area.caret(), QPoint(int(lines.last().size()), LinesPastTheLimit - 1));
    QCOMPARE(area.verticalScrollBar()->value(), area.verticalScrollBar()->maximum());
    play(&area, QStringLiteral("!"));
    QCOMPARE(area.line(area.blockCount() - 1),
             QStringLiteral("08.03.2024 14:05:09 %1!").arg(LinesPastTheLimit));
    QCOMPARE(area.line(0), QStringLiteral("08.03.2024 14:05:09 1"));
}

void TestTextArea::paneSaysChangedOnceWithTheNewText() {
    // Whoever hears that the pane's text changed reads the new text, from the
    // view that shows it now, and hears it once, also when the text moves
    // from one view to the other.
    TTextPane pane;
    QStringList heard;
    // The text is read inside the handler, so a signal sent before the new text is in place would
    // record the old one.
    connect(&pane, &TTextPane::textChanged, &pane, [&] { heard.append(pane.toPlainText()); });
    QStringList many;
    // The <= makes one line more than LargeTextLines, enough to cross the limit.
    for (int i = 0; i <= TTextPane::LargeTextLines; ++i)
        many.append(QString::number(i));
    const QString large = many.join(QLatin1Char('\n'));
    // Short and large texts alternate, so the limit is crossed in both directions, and upwards
    // twice.
    const QStringList texts{QStringLiteral("kurz"), large, QStringLiteral("wieder kurz"), large};
    for (const QString& text : texts)
        pane.setPlainText(text);
    // Comparing the counts first catches a doubled or lost signal and keeps heard.at(i) in range
    // below.
    QCOMPARE(heard.size(), texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i)
        QVERIFY2(heard.at(i) == texts.at(i), qPrintable(QStringLiteral("change %1").arg(i)));
    heard.clear();
    // The pane still holds the large text, so setLines too is tried across the limit, and must
    // signal just once.
    pane.setLines({QStringLiteral("a"), QStringLiteral("b")});
    QCOMPARE(heard, QStringList{QStringLiteral("a\nb")});
}

// The moc file is included because the Q_OBJECT class is defined in this source file, not in a
// header.
QTEST_MAIN(TestTextArea)
#include "tst_text_area.moc"
