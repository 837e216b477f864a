// Ostrim's text area as a manager edits a note above the listing: the plain
// text field every program has (undo, redo, the German context menu, double
// and triple clicks, word steps, the X11 selection and middle-click paste),
// and the switch to the fast view for a long log and back, unnoticed. Runs on
// a real X server (xvfb-run), where the X11 selection exists.
#include "FindBar.h"
#include "QtTranslations.h"
#include "TextArea.h"
#include "TextPane.h"
#include "UiFonts.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QWindow>

namespace {
QStringList longLog(qsizetype lines) {
    QStringList log;
    log.reserve(lines);
    for (qsizetype i = 1; i <= lines; ++i)
        log.append(QStringLiteral("08.03.2024 14:05:09 %1").arg(i));
    return log;
}

// Types text as a keyboard (or an input method) hands it over, whatever its characters.
void typeText(QWidget* view, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(view, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(view, &release);
}

// The point of a character of the editor's text, in its viewport.
QPoint pointOf(QPlainTextEdit* editor, int position) {
    QTextCursor cursor(editor->document());
    cursor.setPosition(position);
    return editor->cursorRect(cursor).center() + QPoint(1, 0);
}
} // namespace

class TestTextPane : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup() { pane.reset(); }

    void viewFollowsTheText();
    void focusGoesAlong();
    void undoAndRedo_data();
    void undoAndRedo();
    void germanContextMenu();
    void doubleAndTripleClick();
    void wordSteps_data();
    void wordSteps();
    void emojiIsOneCharacter();
    void middleClickPastesTheSelection();
    void keyboardSelectionIsTheX11Selection_data();
    void keyboardSelectionIsTheX11Selection();
    void doubleClickOnALogLine_data();
    void doubleClickOnALogLine();
    void fastViewAsThePlainField_data();
    void fastViewAsThePlainField();
    void rightButtonMenuAsThePlainField_data();
    void rightButtonMenuAsThePlainField();
    void findBar_data();
    void findBar();

private:
    QPlainTextEdit* editor() const { return pane->editor(); }
    // "Kassensturz am Abend" and an empty line, alone (the plain field) or
    // after a long log (the fast view), in view and the view focused; the
    // note's line.
    qsizetype showNote(bool large);
    QWidget* viewport() const;
    // Where a person points at a character of the text in the current view.
    QPoint pointAt(qsizetype line, qsizetype column) const;
    std::unique_ptr<TTextPane> pane;
};

void TestTextPane::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server: run through CTest (xvfb-run)");
    InstallFontSubstitutes();
    QVERIFY2(InstallQtTranslations(), "Qt's German texts are missing (qt6-translations-l10n)");
}

void TestTextPane::init() {
    pane = std::make_unique<TTextPane>();
    pane->resize(262, 256);
    pane->setFont(LayoutFont(QStringLiteral("MS Sans Serif"), 16));
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    // No window manager here: the window takes the keyboard by itself.
    pane->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(pane.get()));
}

void TestTextPane::viewFollowsTheText() {
    pane->setPlainText(QStringLiteral("\n\n\nOstrim\n\n  08.03.2024: 57"));
    QCOMPARE(pane->currentView(), static_cast<QWidget*>(editor()));
    const QStringList log = longLog(TTextPane::LargeTextLines + 1);
    pane->setLines(log);
    QCOMPARE(pane->currentView(), static_cast<QWidget*>(pane->largeView()));
    QCOMPARE(pane->toPlainText(), log.join(QLatin1Char('\n')));
    QCOMPARE(pane->blockCount(), int(log.size()));
    // Alike to look at: font and scroll bars.
    QCOMPARE(pane->largeView()->font(), editor()->font());
    QCOMPARE(pane->largeView()->verticalScrollBarPolicy(), editor()->verticalScrollBarPolicy());
    pane->setPlainText(QStringLiteral("Kassensturz"));
    QCOMPARE(pane->currentView(), static_cast<QWidget*>(editor()));
    QCOMPARE(pane->toPlainText(), QStringLiteral("Kassensturz"));
}

void TestTextPane::focusGoesAlong() {
    pane->setFocus();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor()));
    pane->setLines(longLog(TTextPane::LargeTextLines + 1));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pane->largeView()));
    pane->setPlainText(QStringLiteral("kurz"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor()));
}

void TestTextPane::undoAndRedo_data() {
    QTest::addColumn<QKeySequence>("redo");
    QTest::newRow("Ctrl+Shift+Z") << QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z);
    QTest::newRow("Ctrl+Y") << QKeySequence(Qt::ControlModifier | Qt::Key_Y);
}

void TestTextPane::undoAndRedo() {
    QFETCH(QKeySequence, redo);
    pane->setPlainText(QStringLiteral("  08.03.2024: 57"));
    pane->setFocus();
    QTest::keyClick(editor(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(editor(), QStringLiteral("Notiz "));
    QCOMPARE(pane->toPlainText(), QStringLiteral("Notiz   08.03.2024: 57"));
    QTest::keySequence(editor(), QKeySequence(Qt::ControlModifier | Qt::Key_Z));
    QCOMPARE(pane->toPlainText(), QStringLiteral("  08.03.2024: 57"));
    QTest::keySequence(editor(), redo);
    QCOMPARE(pane->toPlainText(), QStringLiteral("Notiz   08.03.2024: 57"));
}

void TestTextPane::germanContextMenu() {
    pane->setPlainText(QStringLiteral("Kassensturz"));
    const std::unique_ptr<QMenu> menu(editor()->createStandardContextMenu());
    QStringList entries;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        entries.append(action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')));
    }
    QCOMPARE(entries, (QStringList{QStringLiteral("Rückgängig"), QStringLiteral("Wiederherstellen"),
                                   QStringLiteral("Ausschneiden"), QStringLiteral("Kopieren"),
                                   QStringLiteral("Einfügen"), QStringLiteral("Löschen"),
                                   QStringLiteral("Alles auswählen")}));
}

void TestTextPane::doubleAndTripleClick() {
    pane->setPlainText(QStringLiteral("Kassensturz am Abend\nzweite Zeile"));
    QWidget* viewport = editor()->viewport();
    const QPoint onAm = pointOf(editor(), 13);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, onAm);
    QCOMPARE(editor()->textCursor().selectedText(), QStringLiteral("am"));
    // A third press right after selects the line.
    QTest::mousePress(viewport, Qt::LeftButton, {}, onAm);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onAm);
    QCOMPARE(editor()->textCursor().selectedText().remove(QChar::ParagraphSeparator),
             QStringLiteral("Kassensturz am Abend"));
}

void TestTextPane::wordSteps_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("after");
    QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << "Kassensturz am |Abend";
    QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << "Kassensturz am |";
}

void TestTextPane::wordSteps() {
    QFETCH(int, key);
    QFETCH(QString, after);
    for (QWidget* view : {static_cast<QWidget*>(editor()), static_cast<QWidget*>(pane->largeView())}) {
        // The same in both views.
        if (view == editor())
            pane->setPlainText(QStringLiteral("Kassensturz am Abend"));
        else
            pane->setLines(longLog(TTextPane::LargeTextLines + 1) << QStringLiteral("Kassensturz am Abend"));
        QCOMPARE(pane->currentView(), view);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key(key), Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Bar);
        QVERIFY2(pane->toPlainText().endsWith(after), qPrintable(pane->toPlainText().right(40)));
    }
}

void TestTextPane::emojiIsOneCharacter() {
    for (QWidget* view : {static_cast<QWidget*>(editor()), static_cast<QWidget*>(pane->largeView())}) {
        const QString line = QStringLiteral("Gast 🎉 froh");
        if (view == editor())
            pane->setPlainText(line);
        else
            pane->setLines(longLog(TTextPane::LargeTextLines + 1) << line);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        // Back over " froh" and the emoji: one key press for it, never half.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(view, Qt::Key_Left);
        QTest::keyClick(view, Qt::Key_Delete);
        QVERIFY2(pane->toPlainText().endsWith(QStringLiteral("Gast  froh")),
                 qPrintable(pane->toPlainText().right(20)));
        QTest::keyClick(view, Qt::Key_Left);
        QTest::keyClick(view, Qt::Key_Left);
        typeText(view, QStringLiteral("😀"));      // "Gas😀t  froh"
        QTest::keyClick(view, Qt::Key_Backspace); // the emoji, whole
        QTest::keyClick(view, Qt::Key_Backspace); // and the "s"
        QVERIFY2(pane->toPlainText().endsWith(QStringLiteral("Gat  froh")),
                 qPrintable(pane->toPlainText().right(20)));
    }
}

void TestTextPane::middleClickPastesTheSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QVERIFY(clipboard->supportsSelection());
    pane->setPlainText(QStringLiteral("Kassensturz am Abend\n"));
    QWidget* viewport = editor()->viewport();
    // Selecting is copying, on X11: the word goes to the selection.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pointOf(editor(), 3));
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("Kassensturz"));
    // The middle button pastes it where it is pressed.
    QTest::mouseClick(viewport, Qt::MiddleButton, {}, pointOf(editor(), 21));
    QCOMPARE(pane->toPlainText(), QStringLiteral("Kassensturz am Abend\nKassensturz"));
}

qsizetype TestTextPane::showNote(bool large) {
    QStringList lines;
    if (large)
        lines = longLog(TTextPane::LargeTextLines + 1);
    lines << QStringLiteral("Kassensturz am Abend") << QString();
    pane->setLines(lines);
    QWidget* view = pane->currentView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    return lines.size() - 2;
}

QWidget* TestTextPane::viewport() const {
    if (pane->currentView() == pane->largeView())
        return pane->largeView()->viewport();
    return editor()->viewport();
}

QPoint TestTextPane::pointAt(qsizetype line, qsizetype column) const {
    if (pane->currentView() == pane->largeView())
        return pane->largeView()->characterRect(line, column).center() + QPoint(1, 0);
    return pointOf(editor(), int(editor()->document()->findBlockByNumber(int(line)).position() + column));
}

void TestTextPane::keyboardSelectionIsTheX11Selection_data() {
    QTest::addColumn<bool>("large");
    QTest::newRow("the plain text field") << false;
    QTest::newRow("the fast view") << true;
}

void TestTextPane::keyboardSelectionIsTheX11Selection() {
    // Shift with the arrows selects, and what is selected is the X11
    // selection, in both views.
    QFETCH(bool, large);
    const qsizetype note = showNote(large);
    QClipboard* clipboard = QGuiApplication::clipboard();
    QVERIFY(clipboard->supportsSelection());
    QWidget* view = pane->currentView();
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, pointAt(note - 1, 0));
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), pane->selectedText());
    QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    QVERIFY(pane->selectedText().size() > 1);
    QTRY_COMPARE(clipboard->text(QClipboard::Selection).replace(QLatin1Char('\n'), QChar::ParagraphSeparator),
                 pane->selectedText().replace(QLatin1Char('\n'), QChar::ParagraphSeparator));
}

void TestTextPane::doubleClickOnALogLine_data() {
    QTest::addColumn<bool>("large");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("word");
    for (const bool large : {false, true}) {
        const char* view = large ? "fast view" : "plain field";
        QTest::addRow("%s, the day", view) << large << 1 << QStringLiteral("08");
        QTest::addRow("%s, the month", view) << large << 4 << QStringLiteral("03");
        QTest::addRow("%s, the year", view) << large << 8 << QStringLiteral("2024");
        QTest::addRow("%s, the minute", view) << large << 15 << QStringLiteral("05");
        QTest::addRow("%s, the number", view) << large << 21 << QStringLiteral("57");
    }
}

void TestTextPane::doubleClickOnALogLine() {
    // A double click on a log line selects one number of it in both views.
    QFETCH(bool, large);
    QFETCH(int, column);
    QFETCH(QString, word);
    QStringList lines;
    if (large)
        lines = longLog(TTextPane::LargeTextLines + 1);
    lines << QStringLiteral("08.03.2024 14:05:09 57") << QString();
    pane->setLines(lines);
    QCOMPARE(pane->currentView() == pane->largeView(), large);
    QWidget* view = pane->currentView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, pointAt(lines.size() - 2, column));
    QCOMPARE(pane->selectedText(), word);
}

void TestTextPane::fastViewAsThePlainField_data() {
    QTest::addColumn<bool>("large");
    QTest::newRow("the plain text field") << false;
    QTest::newRow("the fast view") << true;
}

void TestTextPane::fastViewAsThePlainField() {
    // The same hands on both views: a short note, or a long log that ends with it.
    QFETCH(bool, large);
    const qsizetype note = showNote(large);
    QCOMPARE(pane->currentView() == pane->largeView(), large);
    const QString original = pane->toPlainText();
    QWidget* view = pane->currentView();
    QWidget* viewport = this->viewport();
    QClipboard* clipboard = QGuiApplication::clipboard();
    QVERIFY(clipboard->supportsSelection());

    // A double click selects the word, which becomes the X11 selection.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pointAt(note, 13));
    QCOMPARE(pane->selectedText(), QStringLiteral("am"));
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("am"));
    // A third press right after: the line, with its line end.
    QTest::mousePress(viewport, Qt::LeftButton, {}, pointAt(note, 13));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pointAt(note, 13));
    QCOMPARE(pane->selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')),
             QStringLiteral("Kassensturz am Abend\n"));
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("Kassensturz am Abend\n"));
    // The middle button pastes it where it is pressed; Ctrl+Z takes it back,
    // Ctrl+Y and Ctrl+Shift+Z do it again.
    QTest::mouseClick(viewport, Qt::MiddleButton, {}, pointAt(note + 1, 0));
    const QString pasted = original + QStringLiteral("Kassensturz am Abend\n");
    QCOMPARE(pane->toPlainText(), pasted);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane->toPlainText(), original);
    QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(pane->toPlainText(), pasted);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(pane->toPlainText(), pasted);
    // A word typed is taken back in one.
    QTest::keyClicks(view, QStringLiteral(" Ende"));
    QCOMPARE(pane->toPlainText(), pasted + QStringLiteral(" Ende"));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane->toPlainText(), pasted);
    // Ctrl+A and a key replace everything, and Ctrl+Z brings it all back.
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_X);
    QCOMPARE(pane->toPlainText(), QStringLiteral("x"));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane->toPlainText(), pasted);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane->toPlainText(), original);
}

void TestTextPane::rightButtonMenuAsThePlainField_data() {
    fastViewAsThePlainField_data();
}

void TestTextPane::rightButtonMenuAsThePlainField() {
    QFETCH(bool, large);
    const qsizetype note = showNote(large);
    QCOMPARE(pane->currentView() == pane->largeView(), large);
    const QString original = pane->toPlainText();
    QWidget* viewport = this->viewport();
    const QPoint onAm = pointAt(note, 13);
    QGuiApplication::clipboard()->setText(QStringLiteral("Mantel"));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, onAm);
    QCOMPARE(pane->selectedText(), QStringLiteral("am"));

    // The right button opens the menu where it is pressed; the selection stays.
    const auto openMenu = [&]() -> QMenu* {
        // Through the window, as the X server's button comes: Qt makes the
        // menu's event from the press there.
        QWindow* window = pane->window()->windowHandle();
        QTest::mouseClick(window, Qt::RightButton, {}, viewport->mapTo(pane->window(), onAm));
        QMenu* menu = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        });
        return shown ? menu : nullptr;
    };
    const auto entryOf = [](const QAction* action) {
        return action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    };
    const auto choose = [&](QMenu* menu, const QString& entry) {
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && entryOf(action) == entry) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return true;
            }
        }
        return false;
    };
    QMenu* menu = openMenu();
    QVERIFY(menu);
    QCOMPARE(pane->selectedText(), QStringLiteral("am"));
    QStringList entries;
    QList<bool> enabled;
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        entries << entryOf(action);
        enabled << action->isEnabled();
        texts << action->text();
    }
    QCOMPARE(entries, (QStringList{QStringLiteral("Rückgängig"), QStringLiteral("Wiederherstellen"),
                                   QStringLiteral("Ausschneiden"), QStringLiteral("Kopieren"),
                                   QStringLiteral("Einfügen"), QStringLiteral("Löschen"),
                                   QStringLiteral("Alles auswählen")}));
    // Nothing to undo yet; a selection to cut, copy and delete; text to paste.
    QCOMPARE(enabled, (QList<bool>{false, false, true, true, true, true, true}));
    // Word for word, keys included, the plain field's own menu.
    const std::unique_ptr<QMenu> plain(editor()->createStandardContextMenu());
    QStringList plainTexts;
    for (const QAction* action : plain->actions()) {
        if (!action->isSeparator())
            plainTexts << action->text();
    }
    QCOMPARE(texts, plainTexts);

    // Each entry does its job.
    QVERIFY(choose(menu, QStringLiteral("Kopieren")));
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("am"));
    QVERIFY(choose(openMenu(), QStringLiteral("Löschen")));
    QCOMPARE(pane->toPlainText(),
             QString(original).replace(QStringLiteral("Kassensturz am"), QStringLiteral("Kassensturz ")));
    QVERIFY(choose(openMenu(), QStringLiteral("Einfügen")));
    QCOMPARE(pane->toPlainText(), original);
    QVERIFY(choose(openMenu(), QStringLiteral("Rückgängig")));
    QCOMPARE(pane->toPlainText(),
             QString(original).replace(QStringLiteral("Kassensturz am"), QStringLiteral("Kassensturz ")));
    QVERIFY(choose(openMenu(), QStringLiteral("Alles auswählen")));
    QCOMPARE(pane->selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')), pane->toPlainText());
    QVERIFY(choose(openMenu(), QStringLiteral("Ausschneiden")));
    QCOMPARE(pane->toPlainText(), QString());
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestTextPane::findBar_data() {
    QTest::addColumn<int>("lines");
    QTest::newRow("the plain text field") << 400;
    QTest::newRow("the fast view") << int(TTextPane::LargeTextLines + 5000);
}

void TestTextPane::findBar() {
    QFETCH(int, lines);
    // Numbers 1 to `lines`, one a line: "347" stands in lines 347, 1347, 2347 ...
    pane->setLines(longLog(lines));
    const QString text = pane->toPlainText();
    QWidget* view = pane->currentView();
    view->setFocus();
    QCOMPARE(QApplication::focusWidget(), view);
    // Ctrl+F: the bar opens, its field takes the keys.
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    TFindBar* bar = pane->findBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), bar->field);
    QCOMPARE(bar->field->placeholderText(), QStringLiteral("Suchen"));
    QTest::keyClicks(bar->field, QStringLiteral("347"));
    // Enter: the first place, selected and said; the text as it was.
    QTest::keyClick(bar->field, Qt::Key_Return);
    QCOMPARE(pane->selectedText(), QStringLiteral("347"));
    QCOMPARE(bar->where->text(), QStringLiteral("Zeile 347"));
    // F3 on, Shift+F3 back, Enter and Shift+Enter alike.
    QTest::keyClick(bar->field, Qt::Key_F3);
    const QString second = lines > 2000 ? QStringLiteral("Zeile 1.347") : QStringLiteral("Zeile 347");
    QCOMPARE(bar->where->text(), second);
    QTest::keyClick(bar->field, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(bar->where->text(), QStringLiteral("Zeile 347"));
    QTest::keyClick(bar->field, Qt::Key_Return, Qt::ShiftModifier);
    // Round the start to the last place.
    const QString lastLine = lines >= 24347 ? QStringLiteral("24.347") : QStringLiteral("347");
    QCOMPARE(bar->where->text(), QStringLiteral("Zeile %1").arg(lastLine));
    // Nothing there: said, the selection as it was.
    bar->field->selectAll();
    QTest::keyClicks(bar->field, QStringLiteral("Kassensturz"));
    QTest::keyClick(bar->field, Qt::Key_Return);
    QCOMPARE(bar->where->text(), QStringLiteral("Nicht gefunden"));
    QCOMPARE(pane->selectedText(), QStringLiteral("347"));
    // Escape closes it; the keys go to the text again, which never changed.
    QTest::keyClick(bar->field, Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QCOMPARE(QApplication::focusWidget(), view);
    QCOMPARE(pane->toPlainText(), text);
    // F3 from the text finds on with what the bar held.
    bar->field->setText(QStringLiteral("08.03.2024 14:05:09 100"));
    QTest::keyClick(view, Qt::Key_F3);
    QCOMPARE(pane->selectedText(), QStringLiteral("08.03.2024 14:05:09 100"));
}

QTEST_MAIN(TestTextPane)
#include "tst_text_pane.moc"
