#pragma once

#include "LineBuffer.h"

#include <QAbstractScrollArea>
#include <QStringList>
#include <QTextBoundaryFinder>

// The text area of the evaluation window: a plain text of any length, kept
// as a LineBuffer (a log as the bytes it was read as, and where each line
// begins), shown and edited line by line. Only the lines in view are
// drawn, so a log of millions of lines is shown as fast as it is read and the
// window answers at once (a QPlainTextEdit lays out a text document of one
// block per line first, which takes seconds for such a log).
//
// Editing as in a plain text field: typing, Return, Backspace, Delete, the
// arrow keys with Home, End, Page Up and Page Down (with Ctrl to the start or
// the end of the text, with Shift to select), Ctrl with the arrows, Backspace
// and Delete a word at a time, the mouse to place the caret and to select,
// Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V. Characters are stepped over whole, an
// emoji or a letter with its accent alike. Tab moves on to the next control.
// There is no undo: Ostrim shows texts of ordinary size in a QPlainTextEdit
// (TTextPane), and this view only for logs too long for one.
class TTextArea : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TTextArea(QWidget* parent = nullptr);

    void setPlainText(const QString& text);
    // Takes the lines as they are, each without its line end.
    void setLines(QStringList lines);
    // Takes a log as the file holds it (8-bit, CR LF), kept as its bytes.
    void setLogBytes(QByteArray bytes);
    QString toPlainText() const;
    QString line(qsizetype index) const { return m_text.line(index); }
    int blockCount() const { return int(m_text.size()); }

    // Line and column of the caret, counted from 0.
    QPoint caret() const { return QPoint(int(m_caret.column), int(m_caret.line)); }
    QString selectedText() const;

    // Selects the next place of `needle` after the selection or the caret
    // (backward: the last before it), round the text's end, and brings it
    // into view; false, and nothing changed, where it stands nowhere.
    bool find(const QString& needle, bool backward);

Q_SIGNALS:
    void textChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Position {
        qsizetype line = 0;
        qsizetype column = 0;
        bool operator==(const Position&) const = default;
        bool operator<(const Position& other) const {
            return line < other.line || (line == other.line && column < other.column);
        }
    };

    int lineHeight() const;
    Position positionAt(const QPoint& point) const;
    QPoint pointOf(const Position& position) const;
    void moveCaret(const Position& position, bool select);
    // The position one character (or word) before or after, across line ends.
    Position stepBack(Position from, QTextBoundaryFinder::BoundaryType unit) const;
    Position stepForward(Position from, QTextBoundaryFinder::BoundaryType unit) const;
    void insertText(const QString& text);
    void removeSelection();
    bool hasSelection() const { return !(m_caret == m_anchor); }
    void changed();
    void updateScrollBars();
    void ensureCaretVisible();
    void measureWidest();

    // A new text is shown from its start.
    void shown();
    Position end() const;

    LineBuffer m_text;
    Position m_caret;
    Position m_anchor;      // the other end of the selection
    qsizetype m_widest = 0; // index of the line with the most characters
    int m_goalX = -1;       // where up and down go to, in text pixels; -1: the caret's place
};
