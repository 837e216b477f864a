/*
 * An editable text field that draws its lines itself from a LineBuffer, so that painting touches
 * just the lines in view. Keys, mouse and input method end in two kinds of step: moving the caret,
 * where caret and anchor span the selection, or an edit. An edit runs from beginEdit() over
 * replaceLines() to endEdit(), which puts its reversal on the undo stack, and then calls
 * changed(). The scroll bars hold the view's place, vertically in lines and horizontally in
 * pixels, and painting and hit testing both read them.
 */
#include "TextArea.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>

namespace {
constexpr int Margin = 4; // between the frame and the text
} // namespace

TTextArea::TTextArea(QWidget* parent)
    : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Without this attribute the input method would not deliver its events to the widget.
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // paintEvent() draws no background of its own and relies on this fill to clear the old text.
    viewport()->setAutoFillBackground(true);
    // One line a step here, but eight pixels a step on the horizontal bar.
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(8);
}

// An empty text splits into one empty line, so the caret still has a line to stand on.
void TTextArea::setPlainText(const QString& text) {
    setLines(text.split(QLatin1Char('\n')));
}

void TTextArea::setLines(QStringList lines) {
    m_text.setLines(std::move(lines));
    shown();
}

void TTextArea::setLogBytes(QByteArray bytes) {
    m_text.setBytes(std::move(bytes));
    shown();
}

void TTextArea::shown() {
    // A new text: nothing of the one before to undo.
    m_undo.clear();
    m_redo.clear();
    m_editing.reset();
    // Has to happen before changed(), which reads the caret's line: the old place may lie past the
    // end of the new text.
    m_caret = m_anchor = Position{};
    measureWidest();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    changed();
}

QString TTextArea::toPlainText() const {
    return m_text.text();
}

namespace {
// The text from one place to another (line, column), lines joined by '\n'.
QString textBetween(const LineBuffer& text, qsizetype fromLine, qsizetype fromColumn, qsizetype toLine,
                    qsizetype toColumn) {
    // Expects the first place not to lie after the second; equal places give an empty text.
    if (fromLine == toLine)
        return text.line(fromLine).mid(fromColumn, toColumn - fromColumn);
    QStringList parts{text.line(fromLine).mid(fromColumn)};
    for (qsizetype line = fromLine + 1; line < toLine; ++line)
        parts.append(text.line(line));
    parts.append(text.line(toLine).left(toColumn));
    return parts.join(QLatin1Char('\n'));
}

// A selection of many lines offered to the X11 selection: its text is made
// only when another program asks for it, from the text as it was (the
// buffer's copy shares the log's bytes).
class SelectionData : public QMimeData {
public:
    SelectionData(LineBuffer text, qsizetype fromLine, qsizetype fromColumn, qsizetype toLine,
                  qsizetype toColumn)
        : m_text(std::move(text))
        , m_from(fromLine, fromColumn)
        , m_to(toLine, toColumn) {}

    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& type) const override { return type == QLatin1String("text/plain"); }

protected:
    // QMimeData calls this when the data is asked for, which is what puts off joining the lines.
    QVariant retrieveData(const QString& type, QMetaType) const override {
        if (type != QLatin1String("text/plain"))
            return {};
        return textBetween(m_text, m_from.first, m_from.second, m_to.first, m_to.second);
    }

private:
    // A copy of its own, so edits made after the selection was offered do not alter what is
    // pasted.
    LineBuffer m_text;
    std::pair<qsizetype, qsizetype> m_from;
    std::pair<qsizetype, qsizetype> m_to;
};
} // namespace

// The caret may stand before or after the anchor, depending on the direction of selecting, so the
// two are sorted first. Without a selection they are equal and the result is empty.
QString TTextArea::selectedText() const {
    const Position from = qMin(m_caret, m_anchor);
    const Position to = qMax(m_caret, m_anchor);
    return textBetween(m_text, from.line, from.column, to.line, to.column);
}

// In viewport coordinates, one pixel wide and a line high, like the caret that is painted.
QRect TTextArea::characterRect(qsizetype line, qsizetype column) const {
    return QRect(pointOf(Position{line, column}), QSize(1, lineHeight()));
}

// Does nothing without a selection, so what was offered before stays on offer after a plain click.
// The clipboard takes ownership of the SelectionData object.
void TTextArea::offerSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!hasSelection() || !clipboard->supportsSelection())
        return;
    const Position from = qMin(m_caret, m_anchor);
    const Position to = qMax(m_caret, m_anchor);
    // A few lines at once, as every field does; the whole log only on demand.
    if (to.line - from.line < 100000)
        clipboard->setText(selectedText(), QClipboard::Selection);
    else
        clipboard->setMimeData(new SelectionData(m_text, from.line, from.column, to.line, to.column),
                               QClipboard::Selection);
}

void TTextArea::replaceLines(qsizetype first, qsizetype count, const QStringList& with) {
    LineBuffer::Entries replaced = m_text.replace(first, count, with);
    if (m_editing)
        m_editing->steps.push_back({first, with.size(), std::move(replaced)});
}

void TTextArea::beginEdit(bool typing) {
    // What was undone refers to line numbers of the text as it was, and would no longer fit after
    // a new change.
    m_redo.clear();
    // A character typed right after the one before belongs to its edit.
    if (typing && !hasSelection() && !m_undo.empty() && m_undo.back().typing &&
        m_undo.back().caretAfter == m_caret) {
        // The earlier edit is taken up again with its caret from before, so after typing "abc" in
        // one go a single undo removes all three characters.
        m_editing = std::move(m_undo.back());
        m_undo.pop_back();
        return;
    }
    m_editing = Edit{{}, m_caret, m_anchor, {}, typing};
}

// An edit without steps is dropped, so an undo does not use up a turn on a change that changed
// nothing. The caret is noted here because a continued typing edit is recognised by it.
void TTextArea::endEdit() {
    if (m_editing && !m_editing->steps.empty()) {
        m_editing->caretAfter = m_caret;
        m_undo.push_back(std::move(*m_editing));
    }
    m_editing.reset();
}

// Plays an edit's steps back and returns the edit that reverses this, so undo and redo share it.
// The returned edit is marked as not typed, so later typing does not join it.
TTextArea::Edit TTextArea::apply(Edit edit) {
    Edit done{{}, edit.caretAfter, edit.caretAfter, edit.caretBefore, false};
    // Last step first: the line numbers of a later step count on the earlier ones having been
    // done. The reversal collects its steps in this backward order, and playing it backward again
    // restores the first order.
    for (auto step = edit.steps.rbegin(); step != edit.steps.rend(); ++step) {
        LineBuffer::Entries back = m_text.replaceEntries(step->first, step->count, step->lines);
        done.steps.push_back({step->first, qsizetype(step->lines.size()), std::move(back)});
    }
    // Set after the steps, as these places belong to the text that the steps have just restored.
    m_caret = edit.caretBefore;
    m_anchor = edit.anchorBefore;
    m_goalX = -1;
    measureWidest();
    changed();
    return done;
}

// An edit moves from one stack to the other, turned round by apply() on the way.
void TTextArea::undo() {
    if (m_undo.empty())
        return;
    Edit edit = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back(apply(std::move(edit)));
}

// Sets the caret without moveCaret(), so the view stays where it is instead of jumping to the end.
void TTextArea::selectAll() {
    m_anchor = Position{};
    m_caret = end();
    viewport()->update();
    offerSelection();
}

// Without a selection the clipboard keeps what it holds.
void TTextArea::copy() {
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void TTextArea::cut() {
    if (!hasSelection())
        return;
    // Must come before the removal, which clears the selection.
    copy();
    removeSelectionAsEdit();
}

void TTextArea::paste() {
    insertText(QGuiApplication::clipboard()->text());
}

QMenu* TTextArea::createStandardContextMenu(QWidget* parent) {
    // The plain text field's entries in its words (Qt's own German texts),
    // with the key that does the same where the desktop shows keys in menus.
    const bool showKeys = !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) &&
                          QGuiApplication::styleHints()->showShortcutsInContextMenus();
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("qt_edit_menu"));
    const auto add = [&](const char* text, std::optional<QKeySequence::StandardKey> key, const char* name,
                         bool enabled, auto slot) {
        // The context is that of Qt's own text control, so the words come from Qt's translations
        // if those are loaded.
        QString words = QCoreApplication::translate("QWidgetTextControl", text);
        // A menu shows what follows the tab in its shortcut column; the action itself gets no
        // shortcut, and keyPressEvent() handles the keys.
        if (key && showKeys)
            words += QLatin1Char('\t') + QKeySequence(*key).toString(QKeySequence::NativeText);
        QAction* action = menu->addAction(words, this, slot);
        action->setObjectName(QLatin1String(name));
        action->setIcon(QIcon::fromTheme(QLatin1String(name)));
        action->setEnabled(enabled);
    };
    const bool selection = hasSelection();
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    add("&Undo", QKeySequence::Undo, "edit-undo", isUndoAvailable(), &TTextArea::undo);
    add("&Redo", QKeySequence::Redo, "edit-redo", isRedoAvailable(), &TTextArea::redo);
    menu->addSeparator();
    add("Cu&t", QKeySequence::Cut, "edit-cut", selection, &TTextArea::cut);
    add("&Copy", QKeySequence::Copy, "edit-copy", selection, &TTextArea::copy);
    add("&Paste", QKeySequence::Paste, "edit-paste", clipboard && clipboard->hasText(), &TTextArea::paste);
    add("Delete", std::nullopt, "edit-delete", selection, &TTextArea::removeSelectionAsEdit);
    menu->addSeparator();
    // Greyed out for an empty text, whose end is also its beginning.
    add("Select All", QKeySequence::SelectAll, "select-all", !(Position{} == end()), &TTextArea::selectAll);
    return menu;
}

void TTextArea::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu(this);
    // popup() returns while the menu is still open, so the menu has to delete itself once it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TTextArea::redo() {
    if (m_redo.empty())
        return;
    Edit edit = std::move(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back(apply(std::move(edit)));
}

// At least 1, because the height is used as a divisor.
int TTextArea::lineHeight() const {
    return qMax(1, fontMetrics().lineSpacing());
}

// Holds the number of a line, not a width. Edits that shift lines have to shift it as well.
void TTextArea::measureWidest() {
    m_widest = m_text.widestLine();
}

// The ranges come first: a scroll bar cuts a value to its range, so scrolling to a caret on a
// newly added line would fall short otherwise.
void TTextArea::changed() {
    updateScrollBars();
    ensureCaretVisible();
    viewport()->update();
    Q_EMIT textChanged();
}

void TTextArea::updateScrollBars() {
    const int visible = qMax(1, viewport()->height() / lineHeight());
    // With 100 lines and room for 30 the range is 0 to 70, so the last line can come to the bottom
    // but not further up.
    verticalScrollBar()->setRange(0, int(qMax<qsizetype>(0, m_text.size() - visible)));
    verticalScrollBar()->setPageStep(visible);
    // Measures the one line noted as widest instead of the whole text.
    const int widest = fontMetrics().horizontalAdvance(m_text.line(m_widest)) + 2 * Margin + 2;
    horizontalScrollBar()->setRange(0, qMax(0, widest - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

// The result is in viewport coordinates and lies outside the viewport for a place that is scrolled
// out of view.
QPoint TTextArea::pointOf(const Position& position) const {
    const QFontMetrics metrics = fontMetrics();
    const int x = Margin - horizontalScrollBar()->value() +
                  metrics.horizontalAdvance(m_text.line(position.line).left(position.column));
    const int y = int(position.line - verticalScrollBar()->value()) * lineHeight();
    return QPoint(x, y);
}

TTextArea::Position TTextArea::positionAt(const QPoint& point) const {
    Position position;
    // A point above the viewport counts as on the first visible line.
    const qsizetype line = verticalScrollBar()->value() + qMax(0, point.y()) / lineHeight();
    // A point below the text falls on the last line. The buffer must hold at least one line for
    // these bounds to be valid.
    position.line = qBound<qsizetype>(0, line, m_text.size() - 1);
    const QString text = m_text.line(position.line);
    const QFontMetrics metrics = fontMetrics();
    const int x = point.x() + horizontalScrollBar()->value() - Margin;
    int left = 0;
    // Stays so if the point lies to the right of the text.
    position.column = text.size();
    for (qsizetype column = 0; column < text.size(); ++column) {
        const int advance = metrics.horizontalAdvance(text.at(column));
        // The nearer edge of a character wins: on one 10 pixels wide, x = 4 lands before it and x
        // = 5 after it.
        if (x < left + advance / 2) {
            position.column = column;
            break;
        }
        left += advance;
    }
    return position;
}

void TTextArea::ensureCaretVisible() {
    QScrollBar* vertical = verticalScrollBar();
    const int visible = qMax(1, viewport()->height() / lineHeight());
    if (m_caret.line < vertical->value())
        vertical->setValue(int(m_caret.line));
    else if (m_caret.line >= vertical->value() + visible)
        vertical->setValue(int(m_caret.line - visible + 1));
    QScrollBar* horizontal = horizontalScrollBar();
    // Sideways the view jumps by more than is needed, so that it does not scroll at each
    // character. In a view 300 pixels wide at 0, a caret at 900 scrolls to 700, which leaves a
    // third of the width free beyond it.
    const int x = fontMetrics().horizontalAdvance(m_text.line(m_caret.line).left(m_caret.column)) + Margin;
    if (x < horizontal->value() + Margin)
        horizontal->setValue(qMax(0, x - Margin - viewport()->width() / 3));
    else if (x > horizontal->value() + viewport()->width() - Margin)
        horizontal->setValue(x - viewport()->width() + viewport()->width() / 3);
}

// With `select` the anchor stays and the selection reaches to the new place; otherwise it ends.
// The remembered x is forgotten, so a caller that moves by lines has to put it back.
void TTextArea::moveCaret(const Position& position, bool select) {
    m_caret = position;
    m_goalX = -1;
    if (!select)
        m_anchor = position;
    ensureCaretVisible();
    viewport()->update();
}

bool TTextArea::find(const QString& needle, bool backward) {
    // Starts behind the selection, or before it when going backward, so that repeating the search
    // does not find the selected hit again.
    const Position from = backward ? qMin(m_caret, m_anchor) : qMax(m_caret, m_anchor);
    const LineBuffer::Hit hit = m_text.find(needle, from.line, from.column, backward);
    if (hit.line < 0)
        return false;
    // The first call sets the anchor at the start of the hit, the second stretches the selection
    // to its end. Without a hit, caret and selection stay as they were.
    moveCaret({hit.line, hit.column}, false);
    moveCaret({hit.line, hit.column + hit.length}, true);
    return true;
}

// Leaves opening and closing the edit and the call of changed() to the caller, so insertText() can
// make removal and insertion one undo step.
void TTextArea::removeSelection() {
    if (!hasSelection())
        return;
    const Position from = qMin(m_caret, m_anchor);
    const Position to = qMax(m_caret, m_anchor);
    // Decided before the lines are replaced, while the old numbers still hold.
    const bool widestAffected = m_widest >= from.line && m_widest <= to.line;
    // What stands before the selection on its first line and after it on its last become one line.
    const QString joined = m_text.line(from.line).left(from.column) + m_text.line(to.line).mid(to.column);
    replaceLines(from.line, to.line - from.line + 1, {joined});
    m_caret = m_anchor = from;
    if (widestAffected)
        measureWidest();
    else if (m_widest > to.line)
        m_widest -= to.line - from.line;
}

void TTextArea::insertText(const QString& text, bool typing) {
    beginEdit(typing);
    // Inside the open edit, so one undo takes out the new text and brings back what it replaced.
    removeSelection();
    QStringList parts = text.split(QLatin1Char('\n'));
    // Line ends of the form "\r\n" thus come in as a single line break.
    for (QString& part : parts)
        part.remove(QLatin1Char('\r'));
    const QString current = m_text.line(m_caret.line);
    const QString tail = current.mid(m_caret.column);
    parts.first().prepend(current.left(m_caret.column));
    // Taken before the tail is appended, so the caret ends up right behind the inserted text.
    // "X\nY" put at column 2 of "abcd" gives "abX" and "Ycd", with the caret at column 1 of the
    // second.
    const qsizetype column = parts.last().size();
    parts.last() += tail;
    const qsizetype last = m_caret.line + parts.size() - 1;
    replaceLines(m_caret.line, 1, parts);
    // One line is replaced by parts.size(), so the lines below move down by one less than that.
    if (m_widest > m_caret.line)
        m_widest += parts.size() - 1;
    // Compares just the lines written here with the noted one, which spares a search through the
    // whole text for each typed character.
    for (qsizetype line = m_caret.line; line <= last; ++line) {
        if (m_text.roughLength(line) > m_text.roughLength(m_widest))
            m_widest = line;
    }
    m_caret = m_anchor = Position{last, column};
    m_goalX = -1;
    endEdit();
    changed();
}

// The selection's removal as an undo step of its own, for Cut, Delete and Backspace.
void TTextArea::removeSelectionAsEdit() {
    beginEdit();
    removeSelection();
    m_goalX = -1;
    endEdit();
    changed();
}

TTextArea::Position TTextArea::stepBack(Position from, QTextBoundaryFinder::BoundaryType unit) const {
    // From the start of a line to the end of the one before; at the very start of the text the
    // place stays the same.
    if (from.column == 0)
        return from.line > 0 ? Position{from.line - 1, m_text.line(from.line - 1).size()} : from;
    const QString line = m_text.line(from.line);
    QTextBoundaryFinder finder(unit, line);
    finder.setPosition(from.column);
    for (;;) {
        const qsizetype boundary = finder.toPreviousBoundary();
        // Covers both the start of the line and -1, the finder's answer when there is no further
        // boundary.
        if (boundary <= 0)
            return Position{from.line, 0};
        // A word step stops where a word begins, as text fields do.
        if (unit != QTextBoundaryFinder::Word || finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            return Position{from.line, boundary};
    }
}

// In "foo bar" a word step from 0 passes over the boundary at 3, where a word ends, and stops at
// 4. The next one goes to the end of the line, 7, and one more to the start of the following line.
TTextArea::Position TTextArea::stepForward(Position from, QTextBoundaryFinder::BoundaryType unit) const {
    const QString line = m_text.line(from.line);
    if (from.column >= line.size())
        return from.line + 1 < m_text.size() ? Position{from.line + 1, 0} : from;
    QTextBoundaryFinder finder(unit, line);
    finder.setPosition(from.column);
    for (;;) {
        const qsizetype boundary = finder.toNextBoundary();
        if (boundary < 0 || boundary >= line.size())
            return Position{from.line, line.size()};
        if (unit != QTextBoundaryFinder::Word || finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            return Position{from.line, boundary};
    }
}

void TTextArea::keyPressEvent(QKeyEvent* event) {
    // The standard keys are tested before the switch, as some share a key with it: Shift+Delete
    // can mean Cut, which the Delete case would otherwise take.
    if (event == QKeySequence::Undo) {
        undo();
        return;
    }
    // Redo also on Ctrl+Y, as in the plain text field.
    if (event == QKeySequence::Redo ||
        (event->key() == Qt::Key_Y && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier)) {
        redo();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::Cut) {
        cut();
        return;
    }
    if (event == QKeySequence::Paste) {
        paste();
        return;
    }

    const bool select = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    // As many lines as fit whole, and at least one, so that the page keys still move in a very low
    // window.
    const int page = qMax(1, viewport()->height() / lineHeight());
    Position to = m_caret;
    switch (event->key()) {
    case Qt::Key_Left:
        // A character as the reader sees it (an emoji is two 16-bit units),
        // with Ctrl a word.
        to = stepBack(to, control ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Grapheme);
        break;
    case Qt::Key_Right:
        to = stepForward(to, control ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Grapheme);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int step = event->key() == Qt::Key_Up       ? -1
                         : event->key() == Qt::Key_Down   ? 1
                         : event->key() == Qt::Key_PageUp ? -page
                                                          : page;
        // Up and down keep to the column where the caret last went sideways.
        if (m_goalX < 0)
            m_goalX = pointOf(m_caret).x() + horizontalScrollBar()->value();
        to.line = qBound<qsizetype>(0, to.line + step, m_text.size() - 1);
        // The view moves by as many lines as the caret, so the caret keeps its height in the
        // window until the scroll bar reaches an end.
        verticalScrollBar()->setValue(int(verticalScrollBar()->value() + (to.line - m_caret.line)));
        // Worked out after scrolling, because positionAt() adds the current values of the scroll
        // bars. The remembered x is measured from the start of the text and so has the horizontal
        // value taken off.
        to = positionAt(QPoint(m_goalX - horizontalScrollBar()->value(),
                               int(to.line - verticalScrollBar()->value()) * lineHeight()));
        // moveCaret() forgets the x, so it is kept across the call. This way the caret returns to
        // its old column after crossing a short line.
        const int goal = m_goalX;
        moveCaret(to, select);
        m_goalX = goal;
        // Selecting is copying, on X11, whichever key selects.
        if (select)
            offerSelection();
        return;
    }
    case Qt::Key_Home:
        to = control ? Position{} : Position{to.line, 0};
        break;
    case Qt::Key_End:
        to = control ? end() : Position{to.line, m_text.line(to.line).size()};
        break;
    // Without a selection, one is made by moving the anchor a step back, and then removed. At the
    // start of the text the anchor does not move and nothing happens. As the edit notes the moved
    // anchor, an undo shows the restored character selected.
    case Qt::Key_Backspace:
        if (!hasSelection())
            m_anchor = stepBack(m_caret, control ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Grapheme);
        if (hasSelection())
            removeSelectionAsEdit();
        return;
    case Qt::Key_Delete:
        if (!hasSelection())
            m_anchor =
                stepForward(m_caret, control ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Grapheme);
        if (hasSelection())
            removeSelectionAsEdit();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Not marked as typing, so a line break is an undo step of its own and the characters
        // after it begin another.
        insertText(QStringLiteral("\n"));
        return;
    default: {
        // Text with Ctrl held or with a character that cannot be printed is not inserted; the
        // ignored event goes on to the parent widget, so a dialog can still react to Escape.
        const QString text = event->text();
        // Judged by whole characters: an emoji's two halves are no characters.
        const QList<uint> characters = text.toUcs4();
        const bool printable = !characters.isEmpty() && !control &&
                               std::all_of(characters.begin(), characters.end(),
                                           [](uint c) { return QChar::isPrint(char32_t(c)); });
        if (printable)
            insertText(text, true);
        else
            event->ignore();
        return;
    }
    }
    // The sideways keys, Home and End meet here; the other cases have returned by now.
    moveCaret(to, select);
    if (select)
        offerSelection();
}

void TTextArea::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::MiddleButton) {
        // The X11 selection, pasted where the button is pressed.
        const QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard->supportsSelection())
            return;
        const QString text = clipboard->text(QClipboard::Selection);
        // Ends the current selection first, so the paste inserts at the pointer and does not
        // replace selected text.
        moveCaret(positionAt(point), false);
        if (!text.isEmpty())
            insertText(text);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    // A third click: the line.
    if (m_sinceDoubleClick.isValid() && m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval() &&
        (point - m_doubleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        // A further click is then a plain one again and sets the caret.
        m_sinceDoubleClick.invalidate();
        selectLineAt(point);
        return;
    }
    // With Shift the anchor stays, so the click stretches the selection.
    moveCaret(positionAt(point), event->modifiers() & Qt::ShiftModifier);
}

// Qt reports the second press of a double click here and a third one as an ordinary press, so time
// and place are kept for mousePressEvent() to compare.
void TTextArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_doubleClickPoint = event->position().toPoint();
    m_sinceDoubleClick.start();
    selectWordAt(m_doubleClickPoint);
}

// Offered once the drag is over rather than at each movement of the mouse.
void TTextArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        offerSelection();
}

void TTextArea::selectWordAt(const QPoint& point) {
    const Position at = positionAt(point);
    const QString text = m_text.line(at.line);
    // No character to look at here, so the click just sets the caret.
    if (text.isEmpty())
        return moveCaret(at, false);
    // The word the point is on, as the plain text field takes it: a run of
    // letters and digits (one number of "08.03.2024", not the whole date),
    // a run of blanks, or one other character.
    const qsizetype column = qMin(at.column, text.size() - 1);
    const auto kindOf = [](QChar c) { return c.isLetterOrNumber() || c == u'_' ? 0 : c.isSpace() ? 1 : 2; };
    const int kind = kindOf(text[column]);
    qsizetype begin = column;
    qsizetype stop = column + 1;
    // In "08.03.2024" with column 4, begin goes back to 3 and stop forward to 5, which selects
    // "03". Other characters do not spread, so a click on a dot selects that dot alone.
    if (kind != 2) {
        while (begin > 0 && kindOf(text[begin - 1]) == kind)
            --begin;
        while (stop < text.size() && kindOf(text[stop]) == kind)
            ++stop;
    }
    moveCaret(Position{at.line, begin}, false);
    moveCaret(Position{at.line, stop}, true);
    offerSelection();
}

void TTextArea::selectLineAt(const QPoint& point) {
    // The line with its line end, as the plain text field takes it.
    const Position at = positionAt(point);
    moveCaret(Position{at.line, 0}, false);
    // Ending at the start of the next line makes a copy include the line break. The last line has
    // none and is selected up to its end.
    moveCaret(at.line + 1 < m_text.size() ? Position{at.line + 1, 0}
                                          : Position{at.line, m_text.line(at.line).size()},
              true);
    offerSelection();
}

// Asks for the buttons held down, since a move event has no button of its own that caused it.
void TTextArea::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        moveCaret(positionAt(event->position().toPoint()), true);
}

// The caret is painted while the field has the focus, so gaining or losing it needs a repaint.
void TTextArea::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TTextArea::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Takes the finished text alone, as typing, so that it joins the undo step of the characters typed
// before it.
void TTextArea::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty())
        insertText(event->commitString(), true);
    event->accept();
}

// The caret's rectangle tells the input method where to place its window; other questions go to
// the base class.
QVariant TTextArea::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle)
        return characterRect(m_caret.line, m_caret.column);
    if (query == Qt::ImEnabled)
        return true;
    return QAbstractScrollArea::inputMethodQuery(query);
}

// The distances are not needed: paintEvent() reads the scroll bars and draws the view anew.
void TTextArea::scrollContentsBy(int, int) {
    viewport()->update();
}

// Relies on the buffer holding at least one line.
TTextArea::Position TTextArea::end() const {
    return Position{m_text.size() - 1, m_text.line(m_text.size() - 1).size()};
}

bool TTextArea::focusNextPrevChild(bool next) {
    return QWidget::focusNextPrevChild(next);
}

void TTextArea::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // How many lines and pixels fit has changed, and the ranges depend on both.
    updateScrollBars();
}

void TTextArea::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int height = lineHeight();
    const int scrollX = horizontalScrollBar()->value();
    const qsizetype first = verticalScrollBar()->value();
    // Two more than fit whole, to cover a line cut off at the bottom: 105 pixels at 20 a line give
    // 5 + 2 = 7 lines, or fewer where the text ends.
    const qsizetype end = qMin(m_text.size(), first + viewport()->height() / height + 2);
    const Position from = qMin(m_caret, m_anchor);
    const Position to = qMax(m_caret, m_anchor);
    painter.setPen(palette().color(QPalette::Text));
    for (qsizetype line = first; line < end; ++line) {
        // Subtracted before the multiplication, so the int stays small far down in a long text.
        const int y = int(line - first) * height;
        const QString text = m_text.line(line);
        if (hasSelection() && line >= from.line && line <= to.line) {
            const qsizetype begin = line == from.line ? from.column : 0;
            // Lines between the first and the last are marked over their full length.
            const qsizetype stop = line == to.line ? to.column : text.size();
            const int left = Margin - scrollX + metrics.horizontalAdvance(text.left(begin));
            int width = metrics.horizontalAdvance(text.mid(begin, stop - begin));
            // The width of a blank stands for the selected line break, which also makes an empty
            // line within the selection visible.
            if (line != to.line)
                width += metrics.horizontalAdvance(QLatin1Char(' '));
            // Filled before the text is drawn, which would otherwise be covered.
            painter.fillRect(QRect(left, y, width, height), palette().color(QPalette::Highlight));
        }
        // drawText() takes the baseline, not the top of the line, hence the ascent.
        painter.drawText(Margin - scrollX, y + metrics.ascent(), text);
    }
    if (hasFocus()) {
        const QPoint caret = pointOf(m_caret);
        painter.fillRect(QRect(caret.x(), caret.y(), 1, height), palette().color(QPalette::Text));
    }
}
