#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QList>

#include <span>
#include <vector>

class IniDocument;

// How a station's files write a day and a time of day: the date key that
// names a day section of ticket.ini and begins a line of data.sys, and the
// time after it in the log.
//
// The formats are those that the regional settings of the accounts which ran
// the programs may have given the keys: the short date and the long time of
// a locale, with numbers only (no month names, no other digits).
struct DayFormat {
    const char* date;   // strftime fields %d %e %-d %m %-m %Y %y, the rest taken as it is
    const char* time;   // %H %k %I %M %S %p, the rest taken as it is
    const char* locale; // a locale that writes it, for messages and the README
};

namespace DayFormats {
// Every format the station reads, the German one (dd.MM.yyyy) first.
std::span<const DayFormat> all();
QByteArray date(const DayFormat& format, const QDate& date);
// The time in whole seconds.
QByteArray time(const DayFormat& format, const QTime& time);
// The day the text names in the format: only a text the format writes for
// that day (blanks around it aside) is read.
QDate read(const DayFormat& format, QByteArrayView text);
// The time of day the text names in the format's time, read as read()
// reads a date; invalid where the format writes no such text.
QTime readTime(const DayFormat& format, QByteArrayView text);
// The hour (0 to 23) of a time that one of the formats writes, whichever:
// a log's lines may come from several. -1 where none writes it.
int hourOf(QByteArrayView text);
} // namespace DayFormats

// The calendar of one station: the one format its programs write, and how
// the keys other formats left in its files are read.
//
// The station's format is the one in which its ticket.ini names most of its
// days; the German format for a store without days, and where formats are
// equally strong. So a station keeps the format it has always had, whichever
// account runs the program and whatever that account's LANG or LC_TIME say,
// and every program and account that reads the same store writes the same
// keys.
//
// A key is read in every format. Where formats read it as different days
// (01/02/2026: 2 January in the American format, 1 February in the French),
// it is the day of the station's own format, or else of the format in which
// the store names more of its days; where such formats are equally strong,
// of the one that comes first in DayFormats::all() (German, American, C,
// British, French, ...: the settings a station PC in a German venue is most
// likely to have had). Such a key is ambiguous, whatever the formats'
// weights: its other days are kept with it, so that the listing and the
// overview can say how it was read, and Kalvo counts it for each of them
// before it issues a number. A key in the station's own format is the
// station's, and ambiguous only with the days of formats that other keys
// of the store are written in.
class StationCalendar {
public:
    // A station without days: the German format.
    StationCalendar();
    // The calendar of a store, from the names of its sections. The last one
    // made on this thread is kept, with the names it came from: a store
    // whose names are the same (every issue of a day) costs no new count.
    explicit StationCalendar(const IniDocument& store);
    explicit StationCalendar(const QList<QByteArrayView>& sectionNames);

    const DayFormat& format() const;
    // The date key the station writes for the day.
    QByteArray key(const QDate& day) const;
    // The log time stamp: the date key, then, unless the time in whole
    // seconds is 00:00:00, one blank and the time.
    QByteArray stamp(const QDateTime& moment) const;

    struct Reading {
        QDate day;                 // invalid where the key names no day
        QList<QDate> alternatives; // the other days an ambiguous key may name
        bool isDay() const { return day.isValid(); }
        bool ambiguous() const { return !alternatives.isEmpty(); }
    };
    Reading read(QByteArrayView key) const;
    // Whether the key may name the day: read as it, or ambiguous with it
    // among its readings. What Kalvo must count before it issues a number.
    bool mayName(QByteArrayView key, const QDate& day) const;

    // The keys under which the station's files may hold the day: its key in
    // each format that the store's days are read in, the station's own first.
    QList<QByteArray> keysOf(const QDate& day) const;
    // The days whose keysOf() hold the key, exactly as written: the days it
    // names in the station's format and in each format its days are read in.
    QList<QDate> daysOf(QByteArrayView key) const;

    // Every key the day has in any format, without blanks around it: the
    // only section names that may name the day.
    static QList<QByteArray> possibleKeysOf(const QDate& day);

    // Whether both write the same keys and look for a day under the same
    // ones. (How an ambiguous key is read may still differ, where the store
    // now names more days in one of its formats.)
    bool operator==(const StationCalendar& other) const {
        return m_format == other.m_format && m_used == other.m_used;
    }

private:
    void vote(const QList<QByteArrayView>& names);

    std::vector<qint64> m_votes; // per format: the names it reads
    std::vector<bool> m_used;    // per format: it is the reading of a name
    int m_format = 0;
};
