#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Dates and times in the formats of the C library's LC_TIME locale, which is
// what the regional settings are on Linux: %x (short date), %X (long time),
// %A (full weekday name).

// The date key that names a day section of ticket.ini: the short date.
QString DateKey(const QDate& date);
// Appends the date key to a text, sparing a string of its own.
void AppendDateKey(QString& text, const QDate& date);
// Appends a number in decimal, padded to `width` with `pad`.
void AppendDecimal(QString& text, qint64 value, int width = 0, QChar pad = QLatin1Char('0'));
// The same, always through strftime("%x"); DateKey gives the same text faster.
QString DateKeyViaStrftime(const QDate& date);

// The date key, then, unless the time in whole seconds is 00:00:00, one blank
// and the long time.
QString LogTimeStamp(const QDateTime& moment);

// The full name of the date's weekday.
QString WeekdayName(const QDate& date);

// The short date format of LC_TIME written as a Qt date format ("dd.MM.yyyy"
// for de_DE), for date pickers that show the date as the date key does.
QString ShortDateDisplayFormat();
