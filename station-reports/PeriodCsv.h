#pragma once

#include "PeriodOverview.h"

#include <QByteArray>
#include <QString>

namespace TPeriodOverview {

// The day counts (every day of the period, zeros included, then the total)
// and the hourly counts as CSV the way German spreadsheet programs read it:
// UTF-8 with a byte order mark, ";" between the fields, CR LF after each row,
// dates as the date key. The hours are left out when the log could not be read.
// Over all counters: a column per counter (empty for one not reached) and a
// column "Summe", for the days and for the hours. One station of several has
// its name in the header ("Datum;Theke Ost"). A field with ";", '"' or a line
// end is quoted as RFC 4180 has it, and so is every heading after the first
// (`quoted`), which tells Gnumeric's import the separator; one that a
// spreadsheet would take for a formula (beginning with "=", "+", "-" or "@")
// gets a "'" before it. Keys that may name two days follow at the end, a
// note a row.
QByteArray CsvField(const QString& text, bool quoted = false);
QByteArray Csv(const Figures& figures);

} // namespace TPeriodOverview
