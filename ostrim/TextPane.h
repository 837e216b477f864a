#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QStackedLayout;
class TFindBar;
class TTextArea;

// The text area of the evaluation window (Protokoll). Texts of ordinary size
// (the listing, a short log, what the manager types) are shown in a
// QPlainTextEdit, which edits as every text field does: undo and redo, the
// context menu, double and triple clicks, word steps, the X11 selection and
// middle-click paste, a blinking caret. A log too long for it (it lays out
// every line before it shows the first) goes into the fast TTextArea, which
// draws only the lines in view. Both have the same font, frame and scroll
// bars and take the keyboard focus from each other, so the switch goes
// unnoticed. Ctrl+F opens a find bar under the text (TFindBar) that finds
// in either view; F3 and Shift+F3 find the next and the previous place.
class TTextPane : public QWidget {
    Q_OBJECT

public:
    explicit TTextPane(QWidget* parent = nullptr);

    // Texts of more lines than this go into the fast view.
    static constexpr qsizetype LargeTextLines = 20000;

    void setPlainText(const QString& text);
    // Takes the lines as they are, each without its line end.
    void setLines(QStringList lines);
    // Takes a log as the file holds it (8-bit, CR LF); a long one is kept as
    // its bytes, with where each line begins, in the fast view.
    void setLogBytes(QByteArray bytes);
    QString toPlainText() const;
    int blockCount() const;

    void setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy);

    // The view that shows the text now.
    QWidget* currentView() const;
    // The later of the two views in the tab order: what follows it follows the pane.
    QWidget* lastInTabOrder() const;
    QPlainTextEdit* editor() const { return m_editor; }
    TTextArea* largeView() const { return m_largeView; }
    TFindBar* findBar() const { return m_findBar; }

    QString selectedText() const;
    // Finds the find bar's text after the selection (backward: before it) in
    // the view shown, selects it and says where it stands; opens the bar
    // where it holds no text yet. Letters without regard to case, round the
    // text's end. Nothing in the text changes.
    bool find(bool backward);

Q_SIGNALS:
    void textChanged();

private:
    void showView(QWidget* view);
    // Puts a text into the view it belongs in (`fill` with large: the fast view).
    void putText(bool large, const std::function<void(bool large)>& fill);

    QStackedLayout* m_stack;
    QPlainTextEdit* m_editor;
    TTextArea* m_largeView;
    TFindBar* m_findBar;
};
