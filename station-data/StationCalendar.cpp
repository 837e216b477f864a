#include "StationCalendar.h"

#include "DatePattern.h"
#include "IniDocument.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace {
// The short dates and long times of the locales, numbers only. The German
// format comes first: it is the station's where nothing else is known.
constexpr std::array Formats{
    DayFormat{"%d.%m.%Y", "%H:%M:%S", "de_DE"},      DayFormat{"%m/%d/%Y", "%I:%M:%S %p", "en_US"},
    DayFormat{"%m/%d/%y", "%H:%M:%S", "C"},          DayFormat{"%d/%m/%y", "%H:%M:%S", "en_GB"},
    DayFormat{"%d/%m/%Y", "%H:%M:%S", "fr_FR"},      DayFormat{"%e.%m.%Y", "%k:%M:%S", "bg_BG"},
    DayFormat{"%-d.%-m.%Y", "%H:%M:%S", "cs_CZ"},    DayFormat{"%Y-%m-%d", "%H:%M:%S", "sv_SE"},
    DayFormat{"%d.%m.%y", "%H:%M:%S", "de_CH"},      DayFormat{"%d-%m-%Y", "%H:%M:%S", "nl_BE"},
    DayFormat{"%d-%m-%y", "%H:%M:%S", "nl_NL"},      DayFormat{"%Y.%m.%d", "%H:%M:%S", "lv_LV"},
    DayFormat{"%d.%m.%Y.", "%H:%M:%S", "hr_HR"},     DayFormat{"%d. %m. %Y", "%H:%M:%S", "sk_SK"},
    DayFormat{"%d. %m. %y", "%H:%M:%S", "sl_SI"},    DayFormat{"%-d/%-m/%y", "%H:%M:%S", "en_IN"},
    DayFormat{"%-m/%-d/%y", "%I:%M:%S %p", "en_PH"}, DayFormat{"%Y/%m/%d", "%H:%M:%S", "zh_TW"},
    DayFormat{"%-d.%-m.%y", "%H:%M:%S", "fi_FI"},    DayFormat{"%Y.%m.%d.", "%H:%M:%S", "hu_HU"},
};

// Pads on the left up to `width` and never cuts: 7 in width 2 becomes "07", 2024 in width 2 would
// stay "2024".
void appendNumber(QByteArray& out, int value, int width, char pad) {
    const QByteArray digits = QByteArray::number(value);
    for (qsizetype i = digits.size(); i < width; ++i)
        out += pad;
    out += digits;
}

// Moves the ends of the view and copies nothing, so the result lives no longer than the bytes of
// the caller. Blanks and tabs go, line ends stay.
QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads up to `most` digits (at least `least`) at `at`.
bool readDigits(QByteArrayView text, qsizetype& at, int least, int most, int& value) {
    int count = 0;
    value = 0;
    while (count < most && at < text.size() && isDigit(text[at])) {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++count;
    }
    return count >= least;
}
// A pattern's pieces, walked once.
using Pieces = QVarLengthArray<DatePatternPiece, 12>;

Pieces walked(const char* pattern) {
    Pieces pieces;
    DatePatternPiece piece;
    for (DatePattern walk(pattern); walk.next(piece);)
        pieces.append(piece);
    return pieces;
}

// The pieces of a format's date or time. The table's formats are walked
// once, as the program starts: a listing reads thousands of keys in each of
// them. Another format is walked where it is used, into `own`.
std::span<const DatePatternPiece> piecesOf(const DayFormat& format, const char* DayFormat::*pattern,
                                           Pieces& own) {
    struct WalkedFormat {
        Pieces date;
        Pieces time;
    };
    static const std::array<WalkedFormat, Formats.size()> table = [] {
        std::array<WalkedFormat, Formats.size()> walkedFormats;
        for (size_t f = 0; f < Formats.size(); ++f)
            walkedFormats[f] = {walked(Formats[f].date), walked(Formats[f].time)};
        return walkedFormats;
    }();
    const std::less<const DayFormat*> before;
    if (!before(&format, Formats.data()) && before(&format, Formats.data() + Formats.size())) {
        const WalkedFormat& known = table[size_t(&format - Formats.data())];
        const Pieces& pieces = pattern == &DayFormat::date ? known.date : known.time;
        return {pieces.constData(), size_t(pieces.size())};
    }
    own = walked(format.*pattern);
    return {own.constData(), size_t(own.size())};
}
} // namespace

std::span<const DayFormat> DayFormats::all() {
    return Formats;
}

QByteArray DayFormats::date(const DayFormat& format, const QDate& date) {
    QByteArray out;
    Pieces own;
    for (const DatePatternPiece& piece : piecesOf(format, &DayFormat::date, own)) {
        if (!piece.isField()) {
            out += piece.text;
            continue;
        }
        switch (piece.conversion) {
        case 'd':
            appendNumber(out, date.day(), piece.unpadded() ? 1 : 2, '0');
            break;
        case 'e':
            appendNumber(out, date.day(), 2, ' ');
            break;
        case 'm':
            appendNumber(out, date.month(), piece.unpadded() ? 1 : 2, '0');
            break;
        case 'Y':
            appendNumber(out, date.year(), 4, '0');
            break;
        case 'y':
            appendNumber(out, ((date.year() % 100) + 100) % 100, 2, '0');
            break;
        default:
            out += piece.conversion;
        }
    }
    return out;
}

QByteArray DayFormats::time(const DayFormat& format, const QTime& time) {
    QByteArray out;
    Pieces own;
    for (const DatePatternPiece& piece : piecesOf(format, &DayFormat::time, own)) {
        if (!piece.isField()) {
            out += piece.text;
            continue;
        }
        switch (piece.conversion) {
        case 'H':
            appendNumber(out, time.hour(), 2, '0');
            break;
        case 'k':
            appendNumber(out, time.hour(), 2, ' ');
            break;
        case 'I':
            appendNumber(out, time.hour() % 12 == 0 ? 12 : time.hour() % 12, 2, '0');
            break;
        case 'M':
            appendNumber(out, time.minute(), 2, '0');
            break;
        case 'S':
            appendNumber(out, time.second(), 2, '0');
            break;
        case 'p':
            out += time.hour() < 12 ? "AM" : "PM";
            break;
        default:
            out += piece.conversion;
        }
    }
    return out;
}

namespace {
// What a pattern writes, read back: the fields' values by conversion letter
// (-1 where the pattern has none), or nothing where the text is not what
// the pattern writes for any value (blanks around it aside). Numbers must
// stand as the field writes them: 7.3.2024 is no text of %d.%m.%Y, nor
// 07.03.2024 one of %-d.%-m.%Y; a blank-padded field (%e, %k) keeps its
// blank, but at the start of the text, where the trimming took it.
struct ReadFields {
    int day = -1;
    int month = -1;
    int year = -1;
    int hour = -1; // 0 to 23
    int minute = -1;
    int second = -1;
};

bool readPattern(std::span<const DatePatternPiece> pieces, QByteArrayView text, ReadFields& fields) {
    text = trimmed(text);
    int hour12 = -1;
    int afternoon = -1;
    qsizetype at = 0;
    for (const DatePatternPiece& piece : pieces) {
        if (!piece.isField()) {
            for (const char c : piece.text) {
                if (at >= text.size() || text[at] != c)
                    return false;
                ++at;
            }
            continue;
        }
        const char field = piece.conversion;
        if (field == 'p') {
            const QByteArrayView rest = text.sliced(at);
            if (!rest.startsWith("AM") && !rest.startsWith("PM"))
                return false;
            afternoon = text[at] == 'P' ? 1 : 0;
            at += 2;
            continue;
        }
        const bool blankPadded = field == 'e' || field == 'k';
        bool blank = false;
        if (blankPadded && at < text.size() && text[at] == ' ') {
            blank = true;
            ++at;
        }
        const qsizetype begin = at;
        int value = 0;
        const int most = field == 'Y' ? 4 : 2;
        if (!readDigits(text, at, 1, most, value))
            return false;
        const qsizetype digits = at - begin;
        const bool leadingZero = digits == 2 && text[begin] == '0';
        bool written = false;
        switch (field) {
        case 'd':
        case 'm':
            written = piece.unpadded() ? !leadingZero : digits == 2;
            break;
        case 'e':
        case 'k':
            written = value < 10 ? digits == 1 && (blank || begin == 0) : !blank && digits == 2;
            break;
        case 'Y':
            written = digits == 4;
            break;
        case 'y':
        case 'H':
        case 'I':
        case 'M':
        case 'S':
            written = digits == 2;
            break;
        default:
            return false;
        }
        if (!written)
            return false;
        switch (field) {
        case 'd':
        case 'e':
            fields.day = value;
            break;
        case 'm':
            fields.month = value;
            break;
        case 'Y':
            fields.year = value;
            break;
        case 'y':
            fields.year = value < 69 ? 2000 + value : 1900 + value; // as strptime reads %y
            break;
        case 'I':
            hour12 = value;
            break;
        case 'H':
        case 'k':
            fields.hour = value;
            break;
        case 'M':
            fields.minute = value;
            break;
        default:
            fields.second = value;
        }
    }
    if (hour12 >= 0) {
        if (hour12 < 1 || hour12 > 12 || afternoon < 0)
            return false;
        fields.hour = hour12 % 12 + (afternoon ? 12 : 0);
    }
    return at == text.size();
}
} // namespace

namespace {
// The shape of a date key: each character's kind, a digit or one of the
// characters that stand between the fields, 3 bits each. A key is read only
// in the formats that write keys of its shape: a listing reads thousands of
// keys, and most formats write none of them. 0 for a text no format writes.
constexpr qsizetype LongestShape = 21;

int kindOf(char c) {
    switch (c) {
    case '.':
        return 2;
    case '/':
        return 3;
    case '-':
        return 4;
    case ' ':
        return 5;
    default:
        return isDigit(c) ? 1 : 0;
    }
}

quint64 shapeOf(QByteArrayView text) {
    text = trimmed(text);
    if (text.isEmpty() || text.size() > LongestShape)
        return 0;
    quint64 shape = 0;
    for (const char c : text) {
        const int kind = kindOf(c);
        if (!kind)
            return 0;
        shape = shape << 3 | quint64(kind);
    }
    return shape;
}

// Which of the table's formats may read a key of each shape: every shape
// of every text the format's date writes (or read() takes: %-d with one
// digit or two, %e with its blank or without), and the formats whose
// shapes cannot be told, for every key.
struct ShapeReaders {
    std::unordered_map<quint64, quint32> byShape;
    quint32 always = 0;

    ShapeReaders() {
        for (size_t f = 0; f < Formats.size(); ++f) {
            Pieces own;
            std::vector<QByteArray> texts{QByteArray()};
            bool told = true;
            for (const DatePatternPiece& piece : piecesOf(Formats[f], &DayFormat::date, own)) {
                std::vector<QByteArray> ways;
                if (!piece.isField()) {
                    ways = {piece.text.toByteArray()};
                } else if (piece.conversion == 'd' || piece.conversion == 'm') {
                    ways =
                        piece.unpadded() ? std::vector<QByteArray>{"0", "00"} : std::vector<QByteArray>{"00"};
                } else if (piece.conversion == 'e') {
                    ways = {" 0", "0", "00"};
                } else if (piece.conversion == 'Y') {
                    ways = {"0000"};
                } else if (piece.conversion == 'y') {
                    ways = {"00"};
                } else {
                    told = false;
                    break;
                }
                std::vector<QByteArray> longer;
                for (const QByteArray& text : texts) {
                    for (const QByteArray& way : ways)
                        longer.push_back(text + way);
                }
                texts = std::move(longer);
            }
            for (const QByteArray& text : texts) {
                const quint64 shape = shapeOf(text);
                if (!told || (!shape && !trimmed(text).isEmpty())) {
                    told = false;
                    break;
                }
                byShape[shape] |= 1u << f;
            }
            if (!told)
                always |= 1u << f;
        }
    }

    quint32 of(QByteArrayView key) const {
        const auto found = byShape.find(shapeOf(key));
        return always | (found == byShape.end() ? 0 : found->second);
    }
};

// The formats of the table that may read the key, one bit each.
quint32 formatsThatMayRead(QByteArrayView key) {
    static const ShapeReaders readers;
    return readers.of(key);
}
} // namespace

QDate DayFormats::read(const DayFormat& format, QByteArrayView text) {
    ReadFields fields;
    Pieces own;
    if (!readPattern(piecesOf(format, &DayFormat::date, own), text, fields) ||
        !QDate::isValid(fields.year, fields.month, fields.day))
        return {};
    return QDate(fields.year, fields.month, fields.day);
}

QTime DayFormats::readTime(const DayFormat& format, QByteArrayView text) {
    ReadFields fields;
    Pieces own;
    if (!readPattern(piecesOf(format, &DayFormat::time, own), text, fields) ||
        !QTime::isValid(fields.hour, fields.minute, fields.second))
        return {};
    return QTime(fields.hour, fields.minute, fields.second);
}

int DayFormats::hourOf(QByteArrayView text) {
    // The times the formats write: a few patterns for all of them.
    static const std::vector<const DayFormat*> times = [] {
        std::vector<const DayFormat*> distinct;
        for (const DayFormat& format : Formats) {
            if (std::none_of(distinct.begin(), distinct.end(), [&](const DayFormat* known) {
                    return std::strcmp(known->time, format.time) == 0;
                }))
                distinct.push_back(&format);
        }
        return distinct;
    }();
    for (const DayFormat* format : times) {
        const QTime time = readTime(*format, text);
        if (time.isValid())
            return time.hour();
    }
    return -1;
}

// The other constructors delegate here first, so vote() finds one zero per format.
StationCalendar::StationCalendar()
    : m_votes(Formats.size(), 0)
    , m_used(Formats.size(), false) {
    // Agrees with m_format being 0, so that keysOf() and daysOf() look for the German key in a
    // station without days.
    m_used[0] = true;
}

StationCalendar::StationCalendar(const QList<QByteArrayView>& sectionNames)
    : StationCalendar() {
    vote(sectionNames);
}

StationCalendar::StationCalendar(const IniDocument& store)
    : StationCalendar() {
    // The store before an issue and after it alternate (the issue, then the
    // ticket's date): a few are kept, the newest first.
    struct Kept {
        std::pair<qsizetype, quint64> sections;
        StationCalendar calendar;
    };
    // One list for all threads; both reading and changing it happen under `keeping`. The
    // fingerprint stands for the section names: equal fingerprints take the kept calendar without
    // a new count.
    static std::mutex keeping;
    static std::vector<Kept> kept;
    const std::pair<qsizetype, quint64> sections = store.sectionsFingerprint();
    {
        // The lock ends with this block, so that counting a store does not hold up other threads.
        // Two threads may therefore count the same store and both insert it, which costs a place
        // in the list but changes no result.
        const std::lock_guard<std::mutex> lock(keeping);
        for (auto known = kept.begin(); known != kept.end(); ++known) {
            if (known->sections == sections) {
                *this = known->calendar;
                // Comes after the copy, since the rotation puts another entry where `known`
                // points: A, B, C with C found becomes C, A, B.
                std::rotate(kept.begin(), known, known + 1);
                return;
            }
        }
    }
    vote(store.sectionNames());
    const std::lock_guard<std::mutex> lock(keeping);
    kept.insert(kept.begin(), Kept{sections, *this});
    // What falls out is the entry that has gone longest without being used, as each hit moves to
    // the front.
    if (kept.size() > 4)
        kept.pop_back();
}

void StationCalendar::vote(const QList<QByteArrayView>& names) {
    const qsizetype count = qsizetype(Formats.size());
    static_assert(Formats.size() <= 32);
    // Each name counts for every format that reads it: which ones, once.
    std::vector<quint32> readers;
    readers.reserve(size_t(names.size()));
    for (const QByteArrayView name : names) {
        quint32 mask = 0;
        const QByteArrayView text = trimmed(name);
        // A date key begins and ends with a digit or a dot ("2024.03.08.").
        if (!text.isEmpty() && isDigit(text.front()) && text.size() <= 16) {
            const quint32 mayRead = formatsThatMayRead(text);
            for (qsizetype f = 0; f < count; ++f) {
                if ((mayRead & (1u << f)) && DayFormats::read(Formats[size_t(f)], text).isValid()) {
                    mask |= 1u << f;
                    ++m_votes[size_t(f)];
                }
            }
        }
        readers.push_back(mask);
    }
    m_format = 0;
    for (qsizetype f = 1; f < count; ++f) {
        if (m_votes[size_t(f)] > m_votes[size_t(m_format)])
            m_format = int(f);
    }
    // The formats that are the reading of a name: what the log is searched for.
    std::fill(m_used.begin(), m_used.end(), false);
    m_used[size_t(m_format)] = true;
    for (const quint32 mask : readers) {
        if (!mask || (mask & (1u << m_format)))
            continue;
        int best = -1;
        for (qsizetype f = 0; f < count; ++f) {
            if ((mask & (1u << f)) && (best < 0 || m_votes[size_t(f)] > m_votes[size_t(best)]))
                best = int(f);
        }
        m_used[size_t(best)] = true;
    }
}

QList<QByteArray> StationCalendar::possibleKeysOf(const QDate& day) {
    // Every issue of a day asks for the same day's.
    static thread_local QDate lastDay;
    static thread_local QList<QByteArray> lastKeys;
    if (day == lastDay)
        return lastKeys;
    QList<QByteArray> keys;
    for (const DayFormat& format : Formats) {
        // Trimmed because "%e" writes a blank before days under 10: " 7.03.2024" is listed as
        // "7.03.2024".
        const QByteArray key = trimmed(DayFormats::date(format, day)).toByteArray();
        // Formats often agree: 18.12.2024 comes from "%d.%m.%Y", "%e.%m.%Y" and "%-d.%-m.%Y", and
        // is listed once.
        if (!keys.contains(key))
            keys.append(key);
    }
    lastDay = day;
    lastKeys = keys;
    return keys;
}

const DayFormat& StationCalendar::format() const {
    return Formats[size_t(m_format)];
}

QByteArray StationCalendar::key(const QDate& day) const {
    return DayFormats::date(format(), day);
}

QByteArray StationCalendar::stamp(const QDateTime& moment) const {
    const QTime time = moment.time();
    // Milliseconds are dropped before the comparison; otherwise 00:00:00.400 would not count as
    // midnight and would be written with a time.
    const QTime wholeSeconds(time.hour(), time.minute(), time.second());
    QByteArray stamp = key(moment.date());
    if (wholeSeconds != QTime(0, 0, 0))
        stamp += ' ' + DayFormats::time(format(), wholeSeconds);
    return stamp;
}

StationCalendar::Reading StationCalendar::read(QByteArrayView key) const {
    struct Candidate {
        int format;
        QDate day;
    };
    QVarLengthArray<Candidate, Formats.size()> candidates;
    const quint32 readers = formatsThatMayRead(key);
    for (qsizetype f = 0; f < qsizetype(Formats.size()); ++f) {
        if (!(readers & (1u << f)))
            continue;
        const QDate day = DayFormats::read(Formats[size_t(f)], key);
        if (day.isValid())
            candidates.push_back({int(f), day});
    }
    Reading reading;
    if (candidates.empty())
        return reading;
    const bool agree = std::all_of(candidates.begin(), candidates.end(),
                                   [&](const Candidate& c) { return c.day == candidates.front().day; });
    if (agree) {
        reading.day = candidates.front().day;
        return reading;
    }
    // The station's own format reads it as it writes it; else the format in
    // which the store names more of its days, of equally strong ones the
    // first.
    const Candidate* chosen = nullptr;
    for (const Candidate& candidate : candidates) {
        if (candidate.format == m_format) {
            chosen = &candidate;
            break;
        }
    }
    const bool own = chosen != nullptr;
    for (const Candidate& candidate : candidates) {
        if (!own && (!chosen || m_votes[size_t(candidate.format)] > m_votes[size_t(chosen->format)]))
            chosen = &candidate;
    }
    reading.day = chosen->day;
    // Whatever the formats' weights, a key that may be another day says so.
    // A key in the station's own format is the station's, unless the store
    // holds keys of a format that reads it as another day: an account of
    // that format may have written it before the station had one calendar.
    for (const Candidate& candidate : candidates) {
        if (candidate.day == reading.day || reading.alternatives.contains(candidate.day))
            continue;
        if (!own || m_used[size_t(candidate.format)])
            reading.alternatives.append(candidate.day);
    }
    std::sort(reading.alternatives.begin(), reading.alternatives.end());
    return reading;
}

// Two invalid dates are equal, so an invalid day matches a key that names none; ask with a valid
// one.
bool StationCalendar::mayName(QByteArrayView key, const QDate& day) const {
    const Reading reading = read(key);
    return reading.day == day || reading.alternatives.contains(day);
}

QList<QDate> StationCalendar::daysOf(QByteArrayView key) const {
    QList<QDate> days;
    for (qsizetype f = 0; f < qsizetype(Formats.size()); ++f) {
        if (!m_used[size_t(f)] && size_t(f) != size_t(m_format))
            continue;
        const QDate day = DayFormats::read(Formats[size_t(f)], key);
        // Writing the day again makes the match exact, since read() forgives blanks around the
        // text: "7.03.2024" is read by "%e.%m.%Y", but that format writes " 7.03.2024", so the key
        // does not count.
        if (day.isValid() && !days.contains(day) && DayFormats::date(Formats[size_t(f)], day) == key)
            days.append(day);
    }
    return days;
}

// The station's own format is met again in the loop, and its key is then dropped as a duplicate.
QList<QByteArray> StationCalendar::keysOf(const QDate& day) const {
    QList<QByteArray> keys{key(day)};
    for (qsizetype f = 0; f < qsizetype(Formats.size()); ++f) {
        if (!m_used[size_t(f)])
            continue;
        const QByteArray other = DayFormats::date(Formats[size_t(f)], day);
        if (!keys.contains(other))
            keys.append(other);
    }
    return keys;
}
