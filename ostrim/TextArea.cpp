#include "TextArea.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>

namespace {
constexpr int Margin = 4; // between the frame and the text
} // namespace

TTextArea::TTextArea(QWidget* parent)
    : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(8);
}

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
    m_caret = m_anchor = Position{};
    measureWidest();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    changed();
}

QString TTextArea::toPlainText() const {
    return m_text.text();
}

QString TTextArea::selectedText() const {
    const Position from = qMin(m_caret, m_anchor);
    const Position to = qMax(m_caret, m_anchor);
    if (from.line == to.line)
        return m_text.line(from.line).mid(from.column, to.column - from.column);
    QStringList parts{m_text.line(from.line).mid(from.column)};
    for (qsizetype line = from.line + 1; line < to.line; ++line)
        parts.append(m_text.line(line));
    parts.append(m_text.line(to.line).left(to.column));
    return parts.join(QLatin1Char('\n'));
}

int TTextArea::lineHeight() const {
    return qMax(1, fontMetrics().lineSpacing());
}

void TTextArea::measureWidest() {
    m_widest = m_text.widestLine();
}

void TTextArea::changed() {
    updateScrollBars();
    ensureCaretVisible();
    viewport()->update();
    Q_EMIT textChanged();
}

void TTextArea::updateScrollBars() {
    const int visible = qMax(1, viewport()->height() / lineHeight());
    verticalScrollBar()->setRange(0, int(qMax<qsizetype>(0, m_text.size() - visible)));
    verticalScrollBar()->setPageStep(visible);
    const int widest = fontMetrics().horizontalAdvance(m_text.line(m_widest)) + 2 * Margin + 2;
    horizontalScrollBar()->setRange(0, qMax(0, widest - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

QPoint TTextArea::pointOf(const Position& position) const {
    const QFontMetrics metrics = fontMetrics();
    const int x = Margin - horizontalScrollBar()->value() +
                  metrics.horizontalAdvance(m_text.line(position.line).left(position.column));
    const int y = int(position.line - verticalScrollBar()->value()) * lineHeight();
    return QPoint(x, y);
}

TTextArea::Position TTextArea::positionAt(const QPoint& point) const {
    Position position;
    const qsizetype line = verticalScrollBar()->value() + qMax(0, point.y()) / lineHeight();
    position.line = qBound<qsizetype>(0, line, m_text.size() - 1);
    const QString text = m_text.line(position.line);
    const QFontMetrics metrics = fontMetrics();
    const int x = point.x() + horizontalScrollBar()->value() - Margin;
    int left = 0;
    position.column = text.size();
    for (qsizetype column = 0; column < text.size(); ++column) {
        const int advance = metrics.horizontalAdvance(text.at(column));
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
    const int x = fontMetrics().horizontalAdvance(m_text.line(m_caret.line).left(m_caret.column)) + Margin;
    if (x < horizontal->value() + Margin)
        horizontal->setValue(qMax(0, x - Margin - viewport()->width() / 3));
    else if (x > horizontal->value() + viewport()->width() - Margin)
        horizontal->setValue(x - viewport()->width() + viewport()->width() / 3);
}

void TTextArea::moveCaret(const Position& position, bool select) {
    m_caret = position;
    m_goalX = -1;
    if (!select)
        m_anchor = position;
    ensureCaretVisible();
    viewport()->update();
}

bool TTextArea::find(const QString& needle, bool backward) {
    const Position from = backward ? qMin(m_caret, m_anchor) : qMax(m_caret, m_anchor);
    const LineBuffer::Hit hit = m_text.find(needle, from.line, from.column, backward);
    if (hit.line < 0)
        return false;
    moveCaret({hit.line, hit.column}, false);
    moveCaret({hit.line, hit.column + hit.length}, true);
    return true;
}

void TTextArea::removeSelection() {
    if (!hasSelection())
        return;
    const Position from = qMin(m_caret, m_anchor);
    const Position to = qMax(m_caret, m_anchor);
    const bool widestAffected = m_widest >= from.line && m_widest <= to.line;
    const QString joined = m_text.line(from.line).left(from.column) + m_text.line(to.line).mid(to.column);
    m_text.replace(from.line, to.line - from.line + 1, {joined});
    m_caret = m_anchor = from;
    if (widestAffected)
        measureWidest();
    else if (m_widest > to.line)
        m_widest -= to.line - from.line;
}

void TTextArea::insertText(const QString& text) {
    removeSelection();
    QStringList parts = text.split(QLatin1Char('\n'));
    for (QString& part : parts)
        part.remove(QLatin1Char('\r'));
    const QString current = m_text.line(m_caret.line);
    const QString tail = current.mid(m_caret.column);
    parts.first().prepend(current.left(m_caret.column));
    const qsizetype column = parts.last().size();
    parts.last() += tail;
    const qsizetype last = m_caret.line + parts.size() - 1;
    m_text.replace(m_caret.line, 1, parts);
    if (m_widest > m_caret.line)
        m_widest += parts.size() - 1;
    for (qsizetype line = m_caret.line; line <= last; ++line) {
        if (m_text.roughLength(line) > m_text.roughLength(m_widest))
            m_widest = line;
    }
    m_caret = m_anchor = Position{last, column};
    m_goalX = -1;
    changed();
}

TTextArea::Position TTextArea::stepBack(Position from, QTextBoundaryFinder::BoundaryType unit) const {
    if (from.column == 0)
        return from.line > 0 ? Position{from.line - 1, m_text.line(from.line - 1).size()} : from;
    const QString line = m_text.line(from.line);
    QTextBoundaryFinder finder(unit, line);
    finder.setPosition(from.column);
    for (;;) {
        const qsizetype boundary = finder.toPreviousBoundary();
        if (boundary <= 0)
            return Position{from.line, 0};
        // A word step stops where a word begins, as text fields do.
        if (unit != QTextBoundaryFinder::Word || finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
            return Position{from.line, boundary};
    }
}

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
    if (event == QKeySequence::SelectAll) {
        m_anchor = Position{};
        m_caret = end();
        viewport()->update();
        return;
    }
    if (event == QKeySequence::Copy || event == QKeySequence::Cut) {
        if (hasSelection()) {
            QGuiApplication::clipboard()->setText(selectedText());
            if (event == QKeySequence::Cut) {
                removeSelection();
                changed();
            }
        }
        return;
    }
    if (event == QKeySequence::Paste) {
        insertText(QGuiApplication::clipboard()->text());
        return;
    }

    const bool select = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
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
        verticalScrollBar()->setValue(int(verticalScrollBar()->value() + (to.line - m_caret.line)));
        to = positionAt(QPoint(m_goalX - horizontalScrollBar()->value(),
                               int(to.line - verticalScrollBar()->value()) * lineHeight()));
        const int goal = m_goalX;
        moveCaret(to, select);
        m_goalX = goal;
        return;
    }
    case Qt::Key_Home:
        to = control ? Position{} : Position{to.line, 0};
        break;
    case Qt::Key_End:
        to = control ? end() : Position{to.line, m_text.line(to.line).size()};
        break;
    case Qt::Key_Backspace:
        if (!hasSelection())
            m_anchor = stepBack(m_caret, control ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Grapheme);
        if (hasSelection()) {
            removeSelection();
            m_goalX = -1;
            changed();
        }
        return;
    case Qt::Key_Delete:
        if (!hasSelection())
            m_anchor =
                stepForward(m_caret, control ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Grapheme);
        if (hasSelection()) {
            removeSelection();
            m_goalX = -1;
            changed();
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        insertText(QStringLiteral("\n"));
        return;
    default: {
        const QString text = event->text();
        // Judged by whole characters: an emoji's two halves are no characters.
        const QList<uint> characters = text.toUcs4();
        const bool printable = !characters.isEmpty() && !control &&
                               std::all_of(characters.begin(), characters.end(),
                                           [](uint c) { return QChar::isPrint(char32_t(c)); });
        if (printable)
            insertText(text);
        else
            event->ignore();
        return;
    }
    }
    moveCaret(to, select);
}

void TTextArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    moveCaret(positionAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void TTextArea::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        moveCaret(positionAt(event->position().toPoint()), true);
}

void TTextArea::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TTextArea::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TTextArea::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty())
        insertText(event->commitString());
    event->accept();
}

QVariant TTextArea::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle)
        return QRect(pointOf(m_caret), QSize(1, lineHeight()));
    if (query == Qt::ImEnabled)
        return true;
    return QAbstractScrollArea::inputMethodQuery(query);
}

void TTextArea::scrollContentsBy(int, int) {
    viewport()->update();
}

TTextArea::Position TTextArea::end() const {
    return Position{m_text.size() - 1, m_text.line(m_text.size() - 1).size()};
}

bool TTextArea::focusNextPrevChild(bool next) {
    return QWidget::focusNextPrevChild(next);
}

void TTextArea::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TTextArea::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int height = lineHeight();
    const int scrollX = horizontalScrollBar()->value();
    const qsizetype first = verticalScrollBar()->value();
    const qsizetype end = qMin(m_text.size(), first + viewport()->height() / height + 2);
    const Position from = qMin(m_caret, m_anchor);
    const Position to = qMax(m_caret, m_anchor);
    painter.setPen(palette().color(QPalette::Text));
    for (qsizetype line = first; line < end; ++line) {
        const int y = int(line - first) * height;
        const QString text = m_text.line(line);
        if (hasSelection() && line >= from.line && line <= to.line) {
            const qsizetype begin = line == from.line ? from.column : 0;
            const qsizetype stop = line == to.line ? to.column : text.size();
            const int left = Margin - scrollX + metrics.horizontalAdvance(text.left(begin));
            int width = metrics.horizontalAdvance(text.mid(begin, stop - begin));
            if (line != to.line)
                width += metrics.horizontalAdvance(QLatin1Char(' '));
            painter.fillRect(QRect(left, y, width, height), palette().color(QPalette::Highlight));
        }
        painter.drawText(Margin - scrollX, y + metrics.ascent(), text);
    }
    if (hasFocus()) {
        const QPoint caret = pointOf(m_caret);
        painter.fillRect(QRect(caret.x(), caret.y(), 1, height), palette().color(QPalette::Text));
    }
}
