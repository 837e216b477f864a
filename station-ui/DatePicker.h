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
// 29.02.2026 into 28.02 before the year is typed). The arrow keys, the mouse
// wheel and the drop-down calendar change the date as ever.
class TDatePicker : public QDateEdit {
    Q_OBJECT

public:
    explicit TDatePicker(QWidget* parent = nullptr);

    // The date that `typed` names in this picker's format, once it is
    // complete; invalid while it is not (or names no date). `finished`: the
    // typing ended (Enter, focus left), so a short last field counts.
    QDate typedDate(const QString& typed, bool finished, bool* complete = nullptr) const;

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showTyped();
    void stopTyping();
    void takeTyped(bool finished);

    QString m_typed; // digits and separators typed since the last date was taken
};
