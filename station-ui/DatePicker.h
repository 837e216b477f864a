#pragma once

#include <QDateEdit>

// A date picker in the regional short date format. Tab and Shift+Tab leave
// it for the next or previous control, as in every other field of a form;
// its day, month and year are changed with the arrow keys, by typing and in
// the drop-down calendar. (QDateEdit's own Tab walks its sections, so a
// person who tabs on and types changes the date instead of the next field.)
class TDatePicker : public QDateEdit {
    Q_OBJECT

public:
    explicit TDatePicker(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
};
