#include "StationCalendar.h"

#include "IniDocument.h"

#include <algorithm>
#include <array>
#include <mutex>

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

void appendNumber(QByteArray& out, int value, int width, char pad) {
    const QByteArray digits = QByteArray::number(value);
    for (qsizetype i = digits.size(); i < width; ++i)
        out += pad;
    out += digits;
}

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
} // namespace

std::span<const DayFormat> DayFormats::all() {
    return Formats;
}

QByteArray DayFormats::date(const DayFormat& format, const QDate& date) {
    QByteArray out;
    const QByteArrayView pattern(format.date);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        const bool unpadded = pattern[i + 1] == '-';
        if (unpadded)
            ++i;
        switch (pattern[++i]) {
        case 'd':
            appendNumber(out, date.day(), unpadded ? 1 : 2, '0');
            break;
        case 'e':
            appendNumber(out, date.day(), 2, ' ');
            break;
        case 'm':
            appendNumber(out, date.month(), unpadded ? 1 : 2, '0');
            break;
        case 'Y':
            appendNumber(out, date.year(), 4, '0');
            break;
        case 'y':
            appendNumber(out, ((date.year() % 100) + 100) % 100, 2, '0');
            break;
        default:
            out += pattern[i];
        }
    }
    return out;
}

QByteArray DayFormats::time(const DayFormat& format, const QTime& time) {
    QByteArray out;
    const QByteArrayView pattern(format.time);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            out += pattern[i];
            continue;
        }
        switch (pattern[++i]) {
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
            out += pattern[i];
        }
    }
    return out;
}

QDate DayFormats::read(const DayFormat& format, QByteArrayView text) {
    // Only what the format writes: 7.3.2024 is no key of dd.MM.yyyy, nor
    // 07.03.2024 one of d.M.yyyy.
    text = trimmed(text);
    const QByteArrayView pattern(format.date);
    int day = -1;
    int month = -1;
    int year = -1;
    qsizetype at = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 >= pattern.size()) {
            if (at >= text.size() || text[at] != pattern[i])
                return {};
            ++at;
            continue;
        }
        const bool unpadded = pattern[i + 1] == '-';
        if (unpadded)
            ++i;
        const char field = pattern[++i];
        // A blank-padded day keeps its blank, but at the start of the key,
        // where the trimming took it.
        const bool blankPadded = field == 'e';
        bool blank = false;
        if (blankPadded && at < text.size() && text[at] == ' ') {
            blank = true;
            ++at;
        }
        const qsizetype begin = at;
        int value = 0;
        const int most = field == 'Y' ? 4 : 2;
        if (!readDigits(text, at, 1, most, value))
            return {};
        const qsizetype digits = at - begin;
        const bool leadingZero = digits == 2 && text[begin] == '0';
        bool written = false;
        switch (field) {
        case 'd':
        case 'm':
            written = unpadded ? !leadingZero : digits == 2;
            break;
        case 'e':
            written = value < 10 ? digits == 1 && (blank || begin == 0) : !blank && digits == 2;
            break;
        case 'Y':
            written = digits == 4;
            break;
        case 'y':
            written = digits == 2;
            break;
        default:
            return {};
        }
        if (!written)
            return {};
        if (field == 'd' || field == 'e')
            day = value;
        else if (field == 'm')
            month = value;
        else if (field == 'Y')
            year = value;
        else
            year = value < 69 ? 2000 + value : 1900 + value; // as strptime reads %y
    }
    if (at != text.size() || !QDate::isValid(year, month, day))
        return {};
    return QDate(year, month, day);
}

StationCalendar::StationCalendar()
    : m_votes(Formats.size(), 0)
    , m_used(Formats.size(), false) {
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
    static std::mutex keeping;
    static std::vector<Kept> kept;
    const std::pair<qsizetype, quint64> sections = store.sectionsFingerprint();
    {
        const std::lock_guard<std::mutex> lock(keeping);
        for (auto known = kept.begin(); known != kept.end(); ++known) {
            if (known->sections == sections) {
                *this = known->calendar;
                std::rotate(kept.begin(), known, known + 1);
                return;
            }
        }
    }
    vote(store.sectionNames());
    const std::lock_guard<std::mutex> lock(keeping);
    kept.insert(kept.begin(), Kept{sections, *this});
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
            for (qsizetype f = 0; f < count; ++f) {
                if (DayFormats::read(Formats[size_t(f)], text).isValid()) {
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
        const QByteArray key = trimmed(DayFormats::date(format, day)).toByteArray();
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
    std::vector<Candidate> candidates;
    for (qsizetype f = 0; f < qsizetype(Formats.size()); ++f) {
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
        if (day.isValid() && !days.contains(day) && DayFormats::date(Formats[size_t(f)], day) == key)
            days.append(day);
    }
    return days;
}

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
