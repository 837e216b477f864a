#include "RegionalDate.h"

#include "DatePattern.h"

#include <clocale>
#include <cstring>
#include <ctime>
#include <langinfo.h>

namespace {
// The account has no regional setting of its own: C or POSIX, which is also
// what the C library falls back to for a setting the machine lacks.
bool withoutRegionalSetting() {
    const char* name = std::setlocale(LC_TIME, nullptr);
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
           std::strncmp(name, "C.", 2) == 0;
}

// The short date format as the screen shows it, in strftime's terms: the
// German one without a regional setting; else the setting's own, with its
// year in four digits and its day without a blank before it, as a date
// field shows the date (ShortDateDisplayFormat), so that a field, the
// listing and the overview write a day alike (08/03/2024 under en_GB, not
// 08/03/24; 8.03.2024 under bg_BG, not " 8.03.2024").
QByteArray screenFormatOf(const char* format) {
    QByteArray screen;
    DatePatternPiece piece;
    for (DatePattern walk(format); walk.next(piece);) {
        if (piece.isField() && piece.plain() && piece.conversion == 'y')
            screen += "%Y";
        else if (piece.isField() && piece.plain() && piece.conversion == 'e')
            screen += "%-d";
        else
            screen += piece.text; // flags and modifiers (%-d, %Oy) as they are
    }
    return screen;
}

const QByteArray& shortDateFormat() {
    static thread_local QByteArray locale;
    static thread_local QByteArray format;
    const char* name = std::setlocale(LC_TIME, nullptr);
    if (!name)
        name = "";
    if (format.isEmpty() || locale != name) {
        locale = name;
        format = withoutRegionalSetting() ? QByteArray("%d.%m.%Y") : screenFormatOf(nl_langinfo(D_FMT));
    }
    return format;
}

QString formatLocal(const char* format, const QDate& date, const QTime& time) {
    std::tm tm{};
    tm.tm_year = date.year() - 1900;
    tm.tm_mon = date.month() - 1;
    tm.tm_mday = date.day();
    tm.tm_wday = date.dayOfWeek() % 7;
    tm.tm_yday = date.dayOfYear() - 1;
    tm.tm_hour = time.hour();
    tm.tm_min = time.minute();
    tm.tm_sec = time.second();
    tm.tm_isdst = -1;
    char buffer[256];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &tm);
    return QString::fromLocal8Bit(buffer, qsizetype(length));
}
} // namespace

namespace {
// The short date format of the LC_TIME locale in force, compiled once per
// locale so that a listing of thousands of days need not call strftime for
// each: numeric fields and ASCII literals only; anything else has no plan and
// goes to strftime.
struct ShortDatePlan {
    QByteArray locale;
    bool usable = false;
    QByteArray
        steps; // 'd' day, 'm' month (two digits), 'D', 'M' (as few as they need), 'Y' year, '\\' a literal
};

ShortDatePlan compilePlan(const char* localeName) {
    ShortDatePlan plan;
    plan.locale = localeName;
    DatePatternPiece piece;
    for (DatePattern walk(shortDateFormat()); walk.next(piece);) {
        if (piece.kind == DatePatternPiece::Kind::Literal) {
            if (quint8(piece.conversion) >= 0x80)
                return plan;
            plan.steps += '\\';
            plan.steps += piece.conversion;
            continue;
        }
        // Of the flags only "-", once; no width, no modifier.
        const bool unpadded = piece.flags == "-";
        if (!piece.isField() || piece.width || piece.modifier || (!piece.flags.isEmpty() && !unpadded))
            return plan;
        const char field = piece.conversion;
        if (field == 'd' || field == 'm')
            plan.steps += unpadded ? (field == 'd' ? 'D' : 'M') : field;
        else if (field == 'Y' && !unpadded)
            plan.steps += field;
        else
            return plan;
    }
    plan.usable = true;
    return plan;
}

const ShortDatePlan& currentPlan() {
    // One per thread: a listing may be built away from the window thread.
    static thread_local ShortDatePlan plan;
    const char* localeName = std::setlocale(LC_TIME, nullptr);
    if (!localeName)
        localeName = "";
    if (plan.locale != localeName || plan.steps.isEmpty())
        plan = compilePlan(localeName);
    return plan;
}

} // namespace

namespace {
// In the Gregorian calendar, for the four-digit years the keys are made for.
int daysInMonth(int year, int month) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leapYear = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leapYear ? 29 : lengths[month - 1];
}
} // namespace

QString RegionalDateViaStrftime(const QDate& date) {
    return formatLocal(shortDateFormat().constData(), date, QTime(0, 0));
}

RegionalDateSequence::RegionalDateSequence(const QDate& firstDay) {
    const ShortDatePlan& plan = currentPlan();
    if (plan.usable && plan.steps.size() <= 32)
        m_steps = plan.steps;
    m_fixedWidth = !m_steps.contains('D') && !m_steps.contains('M');
    firstDay.getDate(&m_year, &m_month, &m_day);
    writeKey();
}

void RegionalDateSequence::stepAcrossMonthEnd() {
    if (!m_laidOut) {
        QDate(m_year, m_month, m_day).addDays(1).getDate(&m_year, &m_month, &m_day);
    } else if (m_day < daysInMonth(m_year, m_month)) {
        ++m_day;
    } else {
        m_day = 1;
        if (++m_month > 12) {
            m_month = 1;
            ++m_year;
        }
    }
    writeKey();
}

void RegionalDateSequence::layOut() {
    m_key.clear();
    m_key.reserve(m_steps.size() * 4);
    m_fields.clear();
    m_fields.reserve(4);
    int dayFields = 0;
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        const char step = m_steps[i];
        if (step == '\\') {
            m_key += QLatin1Char(m_steps[++i]);
            continue;
        }
        if (step == 'd') {
            ++dayFields;
            m_dayPosition = m_key.size();
        }
        m_fields.append(Field{step, m_key.size()});
        m_key += QLatin1String(step == 'Y' ? "0000" : "00");
    }
    if (dayFields != 1)
        m_dayPosition = -1;
    m_laidOut = true;
}

void RegionalDateSequence::writeWhole() {
    // Into the key's own buffer: a listing of years writes thousands.
    m_key.resize(m_steps.size() * 4);
    QChar* out = m_key.data();
    qsizetype length = 0;
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        const char step = m_steps[i];
        if (step == '\\') {
            out[length++] = QLatin1Char(m_steps[++i]);
            continue;
        }
        const int value = step == 'Y' ? m_year : (step == 'd' || step == 'D') ? m_day : m_month;
        const int width = step == 'Y' ? 4 : (step == 'd' || step == 'm') ? 2 : 1;
        const int digits = value >= 1000 ? 4 : value >= 100 ? 3 : value >= 10 ? 2 : 1;
        for (int place = qMax(width, digits) - 1, rest = value; place >= 0; --place, rest /= 10)
            out[length + place] = QLatin1Char(char('0' + rest % 10));
        length += qMax(width, digits);
    }
    m_key.resize(length);
    m_laidOut = true;
    m_dayPosition = -1;
}

void RegionalDateSequence::writeKey() {
    // Four-digit years only: other years have other widths.
    if (m_steps.isEmpty() || m_year < 1000 || m_year > 9999 || !QDate::isValid(m_year, m_month, m_day)) {
        m_key = RegionalDateViaStrftime(QDate(m_year, m_month, m_day));
        m_laidOut = false;
        m_dayPosition = -1;
        return;
    }
    if (!m_fixedWidth)
        return writeWhole();
    if (!m_laidOut)
        layOut();
    QChar* text = m_key.data();
    for (const Field& field : std::as_const(m_fields)) {
        QChar* digits = text + field.position;
        int value = m_day;
        if (field.kind == 'm') {
            value = m_month;
        } else if (field.kind == 'Y') {
            *digits++ = QLatin1Char(char('0' + m_year / 1000));
            *digits++ = QLatin1Char(char('0' + m_year / 100 % 10));
            value = m_year % 100;
        }
        digits[0] = QLatin1Char(char('0' + value / 10));
        digits[1] = QLatin1Char(char('0' + value % 10));
    }
}

QString RegionalDate(const QDate& date) {
    return RegionalDateSequence(date).key();
}

QLocale RegionalLocale() {
    // Made once per setting and thread: a page asks for it at every number.
    static thread_local QByteArray setting;
    static thread_local QLocale locale(QLocale::German, QLocale::Germany);
    const char* name = std::setlocale(LC_TIME, nullptr);
    if (!name)
        name = "";
    if (setting != name) {
        setting = name;
        locale = QLocale(QLocale::German, QLocale::Germany);
        if (!withoutRegionalSetting()) {
            // "fr_FR.UTF-8", "sr_RS@latin": Qt reads the language and country.
            const QLocale named(QString::fromLatin1(name));
            if (named.language() != QLocale::C)
                locale = named;
        }
    }
    return locale;
}

QString WeekdayName(const QDate& date) {
    if (withoutRegionalSetting()) {
        static const char* const names[] = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                                            "Freitag", "Samstag",  "Sonntag"};
        return QString::fromLatin1(names[date.dayOfWeek() - 1]);
    }
    return formatLocal("%A", date, QTime(0, 0));
}

QString ShortDateDisplayFormat() {
    QString format;
    // What stands between the fields, in the setting's characters: letters
    // are quoted, so that Qt takes none of them for a field.
    QByteArray between;
    const auto writeBetween = [&format, &between] {
        for (const QChar c : QString::fromLocal8Bit(between)) {
            if (c == QLatin1Char('\''))
                format += QStringLiteral("''");
            else if (c.isLetter())
                format += QLatin1Char('\'') + c + QLatin1Char('\'');
            else
                format += c;
        }
        between.clear();
    };
    DatePatternPiece piece;
    for (DatePattern walk(shortDateFormat()); walk.next(piece);) {
        if (piece.kind == DatePatternPiece::Kind::Literal) {
            between += piece.conversion;
            continue;
        }
        writeBetween();
        if (piece.kind == DatePatternPiece::Kind::Unfinished) {
            if (piece.text == "%")
                format += QLatin1Char('%');
            break;
        }
        // glibc's flags and width (%-d, %_m, %02d, %^b) and its modifiers
        // (%Od, %Ey) change how a field is written, not which field it is.
        const bool unpadded = piece.hasFlag('-') || piece.hasFlag('_');
        const char field = piece.conversion;
        if (field == 'd')
            format += unpadded ? QStringLiteral("d") : QStringLiteral("dd");
        else if (field == 'e')
            format += QStringLiteral("d");
        else if (field == 'm')
            format += unpadded ? QStringLiteral("M") : QStringLiteral("MM");
        else if (field == 'Y' || field == 'C' || field == 'G')
            format += QStringLiteral("yyyy");
        else if (field == 'y' || field == 'g')
            format += QStringLiteral("yyyy"); // a picker with two digits would read 24 as 1924
        else if (field == 'b' || field == 'h')
            format += QStringLiteral("MMM");
        else if (field == 'B')
            format += QStringLiteral("MMMM");
        else if (field == 'a')
            format += QStringLiteral("ddd");
        else if (field == 'A')
            format += QStringLiteral("dddd");
        else if (field == 'F')
            format += QStringLiteral("yyyy-MM-dd");
        else if (field == 'D' || field == 'x')
            format += QStringLiteral("MM/dd/yyyy");
        else if (field == '%')
            format += QLatin1Char('%');
        else if (field == 'n' || field == 't')
            format += QLatin1Char(' ');
    }
    writeBetween();
    // A format without all three fields (a locale that writes no year, say)
    // would give pickers that cannot set them: fall back to a plain one.
    const auto has = [&format](QChar letter) {
        bool quoted = false;
        for (const QChar c : std::as_const(format)) {
            if (c == QLatin1Char('\''))
                quoted = !quoted;
            else if (!quoted && c == letter)
                return true;
        }
        return false;
    };
    if (!has(QLatin1Char('d')) || !has(QLatin1Char('M')) || !has(QLatin1Char('y')))
        return QStringLiteral("dd.MM.yyyy");
    return format;
}

QString ShortDateFormatWithout(QChar field) {
    // The format as its pieces: fields (a run of one letter) and what stands
    // between them (separators and quoted text).
    struct Piece {
        bool isField;
        QString text;
    };
    const QString format = ShortDateDisplayFormat();
    QList<Piece> pieces;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype close = format.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype end = close < 0 ? format.size() : close + 1;
            pieces.append({false, format.mid(i, end - i)});
            i = end;
        } else if (c.isLetter()) {
            qsizetype end = i;
            while (end < format.size() && format[end] == c)
                ++end;
            pieces.append({true, format.mid(i, end - i)});
            i = end;
        } else {
            pieces.append({false, QString(c)});
            ++i;
        }
    }
    // Without the field, and without the separator that would then stand
    // twice, or first, or last (a final "." stays: "08.03.").
    QList<Piece> kept;
    for (const Piece& piece : std::as_const(pieces)) {
        if (piece.isField && piece.text.front() == field)
            continue;
        if (!piece.isField && (kept.isEmpty() || !kept.back().isField))
            continue;
        kept.append(piece);
    }
    while (!kept.isEmpty() && !kept.back().isField && kept.back().text != QLatin1String("."))
        kept.removeLast();
    QString result;
    for (const Piece& piece : std::as_const(kept))
        result += piece.text;
    return result;
}
