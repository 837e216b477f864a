#pragma once

#include "LineBuffer.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QMenu>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <optional>
#include <vector>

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
// Ctrl+A, Ctrl+C, Ctrl+X and Ctrl+V, and the same in the right button's menu.
// Characters are stepped over whole, an emoji or a letter with its accent
// alike. Tab moves on to the next control. As in Qt's plain text field (which
// Ostrim uses for texts of ordinary size, TTextPane): a double click selects a
// word and a third click the line, a selection is the X11 selection and the
// middle button pastes it, and Ctrl+Z undoes typing, pasting and deleting
// (typing a run of characters at once) and Ctrl+Shift+Z or Ctrl+Y redoes it,
// also the whole log replaced by Ctrl+A and a key: an edit keeps of the lines
// it replaced only where they begin in the log (LineBuffer::Entries, 8 bytes a
// line).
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
    // Where a character of the text stands in the viewport (as
    // QPlainTextEdit::cursorRect: a caret's width before it).
    QRect characterRect(qsizetype line, qsizetype column) const;

    bool isUndoAvailable() const { return !m_undo.empty(); }
    bool isRedoAvailable() const { return !m_redo.empty(); }
    void undo();
    void redo();
    QString selectedText() const;
    void selectAll();
    void copy();
    void cut();
    void paste();
    // The menu of the right mouse button, entry for entry the plain text
    // field's (QPlainTextEdit::createStandardContextMenu), in its words.
    QMenu* createStandardContextMenu(QWidget* parent = nullptr);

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
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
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
    // Typed, pasted or Return, as one edit (`typing`: a character typed).
    void insertText(const QString& text, bool typing = false);
    void removeSelection();
    void removeSelectionAsEdit();
    // Replaces lines of the text as one step of the edit under way (its undo).
    void replaceLines(qsizetype first, qsizetype count, const QStringList& with);
    // An edit of the user's: its steps are undone together. Typing a
    // character right after the one before adds to the same edit.
    void beginEdit(bool typing = false);
    void endEdit();
    // The selection to the X11 selection, for the middle button elsewhere.
    void offerSelection();
    // The word or the line at the point, selected.
    void selectWordAt(const QPoint& point);
    void selectLineAt(const QPoint& point);
    bool hasSelection() const { return !(m_caret == m_anchor); }
    void changed();
    void updateScrollBars();
    void ensureCaretVisible();
    void measureWidest();

    // A new text is shown from its start.
    void shown();
    Position end() const;

    // One step of an edit: `count` lines from `first` replaced by `lines`
    // (as the buffer keeps them). Done again, it gives the step that undoes it.
    struct Step {
        qsizetype first = 0;
        qsizetype count = 0;
        LineBuffer::Entries lines;
    };
    struct Edit {
        std::vector<Step> steps; // what undoes it, last first
        Position caretBefore;
        Position anchorBefore;
        Position caretAfter;
        bool typing = false;
    };
    // Does the edit's steps backwards; gives the edit that does them again.
    Edit apply(Edit edit);

    LineBuffer m_text;
    std::vector<Edit> m_undo;
    std::vector<Edit> m_redo;
    std::optional<Edit> m_editing;    // the edit under way
    QElapsedTimer m_sinceDoubleClick; // a press soon after a double click selects the line
    QPoint m_doubleClickPoint;
    Position m_caret;
    Position m_anchor;      // the other end of the selection
    qsizetype m_widest = 0; // index of the line with the most characters
    int m_goalX = -1;       // where up and down go to, in text pixels; -1: the caret's place
};
