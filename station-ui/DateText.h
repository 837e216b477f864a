#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// What the text of a date field says, in the order of day, month and year of
// a Qt date format ("dd.MM.yyyy", "MM/dd/yyyy"): where its parts lie, whether
// typing on could still make a date of it, whether it is whole, which date it
// names, and what a digit or a separator typed over a selection does to it.
// Functions of the text alone (and of the caret and selection passed in):
// the date field (TDatePicker) keeps no state of its own about typing.
//
// The parts of a text are what its separators divide it into, empty ones
// included ("15..2025" has an empty month); a text of digits alone is cut at
// the fields' widths (two digits for the day and the month, four for the year).
class TDateText {
public:
    struct Part {
        int start = 0; // first character
        int end = 0;   // one past the last; a caret at `end` stands in this part
    };
    // A change of the text: `with` put in place of the characters from `from` to `to`.
    struct Replacement {
        int from = 0;
        int to = 0;
        QString with;
    };

    explicit TDateText(const QString& displayFormat);

    // Whether the format has a day, a month and a year.
    bool isUsable() const { return m_kinds.size() == 3; }
    // 'd', 'M' or 'y': what the part at that index of a text holds.
    QChar kindOf(int part) const { return m_kinds.value(part); }

    QList<Part> parts(const QString& text) const;
    // The index of the part the caret at `position` stands in (the first of
    // two where it stands between them).
    int partAt(const QString& text, int position) const;

    // At most three parts, none wider than its field, and nothing but digits
    // and separators; digits alone at most eight.
    bool couldBecomeDate(const QString& text) const;
    // Each of the three parts at its full width, or eight digits alone.
    bool isWhole(const QString& text) const;
    // The date named by three parts of one to their full width each (a year
    // of one or two digits is one of 2000 to 2099), or by eight digits alone;
    // invalid where the text names no day.
    QDate date(const QString& text) const;

    // A digit typed over the selection (or at the caret, where from == to):
    // it goes in there while the text could still become a date, and begins
    // a new date where it could not.
    Replacement digitTyped(const QString& text, int from, int to, QChar digit) const;
    // A separator typed over the selection: the format's own separator goes
    // in where it ends a part that the date still needs ending; false where
    // the date needs none there (the caret moves on instead).
    bool separatorTyped(const QString& text, int from, int to, Replacement* replacement) const;
    // Where the caret goes on a separator the date does not need: to the
    // start of the part after the one it stands in; -1 where there is none.
    int nextPartStart(const QString& text, int caret) const;

    // The characters that a person types as a separator: the format's own
    // and those of the usual date formats ("." "," "/" "-").
    bool isSeparator(QChar c) const;

private:
    QString separatorAfter(int part) const;

    QList<QChar> m_kinds;     // the fields in the format's order
    QStringList m_separators; // the format's text between the fields
    QString m_suffix;         // and after the last one
};
