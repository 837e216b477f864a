#pragma once

#include <QDateEdit>

// A date picker in the regional short date format.
//
// Tab and Shift+Tab leave it for the next or previous control, as in every
// other field of a form (QDateEdit's own Tab walks its sections, so a person
// who tabs on and types changes the date instead of the next field).
//
// A date typed whole, with its separators ("24.11.2026") or without
// ("24112026"), sets exactly that date, wherever the caret stood: the digits
// are collected as typed and the date is taken once it is complete (or with
// Enter), so no half-typed date is ever taken and none is changed to fit
// (QDateEdit's own typing moves between sections on its own and makes
// 29.02.2026 into 28.02 before the year is typed). A whole date that names no
// day (31.02.2024) is refused: the field keeps its date and shows the typed
// text in red with a note until the next key. The arrow keys, the mouse wheel
// and the drop-down calendar change the date as ever.
//
// A correction goes into its part: after Backspace or Delete, or over a
// part selected by hand (Shift with an arrow), digits replace that part
// alone ("15.07.2025", the caret
// after the 7, Backspace, 8: "15.08.2025"). A separator that the date does
// not need moves on to the next part and never out of the field.
class TDatePicker : public QDateEdit {
    Q_OBJECT

public:
    explicit TDatePicker(QWidget* parent = nullptr);

    // The date that `typed` names in this picker's format, once it is
    // complete; invalid while it is not (or names no date). `finished`: the
    // typing ended (Enter, focus left), so a short last field counts.
    QDate typedDate(const QString& typed, bool finished, bool* complete = nullptr) const;

    // What the field says of a typed day that does not exist.
    static QString RefusedText(const QString& typed);

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void startTyping();
    void showTyped();
    void stopTyping();
    void endTyping();
    void takeTyped(bool finished);
    void setRefused(bool refused);
    void nextSectionInField();
    void correct(QKeyEvent* event);

    QString m_typed; // digits and separators typed since the last date was taken
    // A whole date typed that names no day: it stays shown, in red, with a
    // note at the field ("refused" property), until the next key.
    bool m_refused = false;
    // A date being corrected (after Backspace or Delete, or over a part
    // selected with Shift and an arrow): digits go into the part at the
    // caret, until Return, Escape, a click or the focus leaving.
    bool m_correcting = false;
    const QValidator* m_validator = nullptr; // the field's own check, off while a date is typed
};
