#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Dates as the person at the screen reads them: in the formats of the C
// library's LC_TIME locale, which is what the regional settings are on Linux:
// %x (short date), %A (full weekday name). Where the account has no regional
// setting (C, POSIX, or one the machine has not generated), the German one.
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
        // Within a month only the day changes.
        if (m_day < 28 && m_dayPosition >= 0) {
            ++m_day;
            QChar* digits = m_key.data() + m_dayPosition;
            digits[0] = m_day < 10 && m_dayBlankPadded ? QChar(u' ') : QChar(u'0' + m_day / 10);
            digits[1] = QChar(u'0' + m_day % 10);
            return;
        }
        stepAcrossMonthEnd();
    }

private:
    struct Field {
        char kind; // a strftime conversion: d, e, m, Y or y
        qsizetype position;
    };

    void stepAcrossMonthEnd();
    void writeKey();
    void layOut();

    int m_year = 0;
    int m_month = 0;
    int m_day = 0;
    QString m_key;
    QByteArray m_steps; // the compiled short date format; empty where strftime must do it
    QList<Field> m_fields;
    bool m_laidOut = false;
    qsizetype m_dayPosition = -1; // of the one day field, while the key is laid out
    bool m_dayBlankPadded = false;
};

// The same, always through strftime("%x"); DateKey gives the same text faster.
QString RegionalDateViaStrftime(const QDate& date);

// The full name of the date's weekday.
QString WeekdayName(const QDate& date);

// The short date format of LC_TIME written as a Qt date format ("dd.MM.yyyy"
// for de_DE, "d.M.yyyy" for cs_CZ), for date pickers that show the date as
// the listing does: day, month and year each as a field of its own, the
// year always with four digits.
QString ShortDateDisplayFormat();

// That format with one of its fields left out, for labels that need less
// than a whole date: without 'y' (the year) "dd.MM." for de_DE and "MM/dd"
// for en_US, without 'd' (the day) "MM.yyyy" and "MM/yyyy".
QString ShortDateFormatWithout(QChar field);
