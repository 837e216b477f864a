#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates and numbers as the person at the screen reads them. One decision
// for both: the regional setting is the C library's LC_TIME locale, which is
// what the regional settings are on Linux; where the account has none (C,
// POSIX, or one the machine has not generated, which the C library takes as
// C), the German one: 08.03.2024, 1.234 and 1.234,0. The short date is the
// setting's (%x) as a date field shows it: the year in four digits, the day
// without a blank before it, so that the fields, the listing and the
// overview write a day alike on one screen.
//
// For what is shown and printed only. What the station's files hold is
// written and read in the station's calendar (StationCalendar), never in
// these.

// The short date.
QString RegionalDate(const QDate& date);

// The short dates of consecutive days, one after the other in one string. A
// step to the next day rewrites the digits in place, so that a listing of
// many years need not format each date anew.
class RegionalDateSequence {
public:
    explicit RegionalDateSequence(const QDate& firstDay);

    const QString& key() const { return m_key; }
    void stepDay() {
        // Within a month only the day's two digits change.
        if (m_day < 28 && m_dayPosition >= 0) {
            ++m_day;
            QChar* digits = m_key.data() + m_dayPosition;
            digits[0] = QChar(u'0' + m_day / 10);
            digits[1] = QChar(u'0' + m_day % 10);
            return;
        }
        stepAcrossMonthEnd();
    }

private:
    struct Field {
        char kind; // a step of the plan: d, m, Y (of a fixed width)
        qsizetype position;
    };

    void stepAcrossMonthEnd();
    void writeKey();
    void layOut();
    // A format with a field of as few digits as it needs: written whole.
    void writeWhole();

    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    QString m_key;
    QByteArray m_steps;       // the compiled short date format; empty where strftime must do it
    bool m_fixedWidth = true; // no field of the format changes its width
    QList<Field> m_fields;
    bool m_laidOut = false;
    qsizetype m_dayPosition = -1; // of the one day field, while the key is laid out
};

// The same, always through strftime; RegionalDate gives the same text faster.
QString RegionalDateViaStrftime(const QDate& date);

// The full name of the date's weekday.
QString WeekdayName(const QDate& date);

// The regional setting for numbers, as dates have it: the LC_TIME locale's
// (fr_FR: 6 645 and 1 107,5), German without one (6.645 and 1.107,5). Not
// Qt's system locale, which follows LANG whether or not the machine has
// generated it.
QLocale RegionalLocale();

// The short date format of LC_TIME written as a Qt date format ("dd.MM.yyyy"
// for de_DE, "d.M.yyyy" for cs_CZ), for date pickers that show the date as
// the listing does: day, month and year each as a field of its own, the
// year always with four digits.
QString ShortDateDisplayFormat();

// That format with one of its fields left out, for labels that need less
// than a whole date: without 'y' (the year) "dd.MM." for de_DE and "MM/dd"
// for en_US, without 'd' (the day) "MM.yyyy" and "MM/yyyy".
QString ShortDateFormatWithout(QChar field);
