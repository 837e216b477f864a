#pragma once

#include "DateText.h"

#include <QDateEdit>

// A date picker in the regional short date format: a text field for the
// date, with the drop-down calendar of a date edit.
//
// Its text is edited as in any text field of the desktop, by one editor (the
// field's QLineEdit): the caret goes where clicked, Backspace and Delete take
// one character, Home, End and the arrows move, Shift with them selects,
// typing replaces the selection, the clipboard and undo work. QDateEdit's own
// editing by sections is off: it checked and rewrote the text part by part
// and moved the caret between parts on its own, so that keys after a
// correction gave another date than the one typed. On top of that editor a
// few rules, each a function of the text, the caret and the selection (the
// field keeps no state about typing; see TDateText):
//
// - A digit, of the main keys or of the keypad, goes in over the selection
//   or at the caret; where the text could then no longer become a date (a
//   part longer than its field), it begins a new date: so a date typed whole
//   ("24.11.2026" or "24112026") is that date wherever the caret stood.
// - A separator ("." "," "/" "-", the keypad's decimal key) goes in as the
//   format's own where it ends a part of the date; elsewhere the caret moves
//   on to the next part, and never out of the field.
// - A double click selects the part under the mouse.
// - The date is taken once the text is whole (every part at its full width,
//   or eight digits alone), and with Return, with Tab or when the focus
//   leaves, where a shorter text ("1.3.24") names it. A text that names no
//   day (31.02.2024) is refused: the field keeps its date and shows the text
//   in red with "Den Tag 31.02.2024 gibt es nicht." until the text changes;
//   leaving the field gives its date back. Escape gives the date back.
// - Up and Down, Page Up and Page Down and the mouse wheel step the part at
//   the caret, of the date the text names (or of the field's date where it
//   names none), and take it.
// - Tab and Shift+Tab leave the field for the next or previous control, as
//   in every other field of a form (QDateEdit's own Tab walks its parts).
// - Return that takes or refuses a date stays in the field; Return and
//   Escape with nothing to take go on to the window (its default button, or
//   closing a dialog).
class TDatePicker : public QDateEdit {
    Q_OBJECT
    // Whether the text shown is a refused one (in red, with the note).
    Q_PROPERTY(bool refused READ isRefused)
    // The part of the date at the caret: the date edit's own current section
    // follows its editing by sections, which is off here.
    Q_PROPERTY(Section currentSection READ currentSection WRITE setCurrentSection)

public:
    explicit TDatePicker(QWidget* parent = nullptr);

    bool isRefused() const;

    // What the field says of a typed day that does not exist.
    static QString RefusedText(const QString& typed);

    Section currentSection() const;
    void setCurrentSection(Section section); // the caret to the start of that part
    int currentSectionIndex() const;
    void setCurrentSectionIndex(int index);

    void stepBy(int steps) override;
    void clear() override;

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    StepEnabled stepEnabled() const override;

private:
    TDateText rules() const { return TDateText(displayFormat()); }
    QString shownDate() const;
    void typeDigit(QChar digit);
    void typeSeparator();
    void replaceText(const TDateText::Replacement& replacement);
    void selectPartAt(int position);
    void edited();
    bool take(bool finished);
    bool giveBack();
    void showDate(const QDate& date);
    void updateLook();
    QDate named(const QString& text) const;

    // The last text refused; shown in red while the field shows it.
    QString m_refusedText;
};
