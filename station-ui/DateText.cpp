#include "DateText.h"

namespace {
int widthOf(QChar kind) {
    return kind == QLatin1Char('y') ? 4 : 2;
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool digitsOnly(const QString& text) {
    return std::all_of(text.begin(), text.end(), isDigit);
}

int valueOf(QStringView digits) {
    int value = 0;
    for (const QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}
} // namespace

TDateText::TDateText(const QString& displayFormat) {
    // Fields are runs of one letter; text in quotes and every other
    // character stand for themselves.
    QString literal;
    bool quoted = false;
    for (qsizetype i = 0; i < displayFormat.size(); ++i) {
        const QChar c = displayFormat[i];
        if (c == QLatin1Char('\'')) {
            if (i + 1 < displayFormat.size() && displayFormat[i + 1] == QLatin1Char('\'')) {
                literal += c;
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        const bool field =
            !quoted && (c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y'));
        if (!field) {
            literal += c;
            continue;
        }
        while (i + 1 < displayFormat.size() && displayFormat[i + 1] == c)
            ++i;
        if (m_kinds.contains(c))
            continue;
        if (!m_kinds.isEmpty())
            m_separators.append(literal);
        literal.clear();
        m_kinds.append(c);
    }
    m_suffix = literal;
    for (QString& separator : m_separators) {
        if (separator.isEmpty())
            separator = QStringLiteral(".");
    }
}

bool TDateText::isSeparator(QChar c) const {
    if (c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char('/') || c == QLatin1Char('-'))
        return true;
    if (isDigit(c))
        return false;
    return std::any_of(m_separators.begin(), m_separators.end(),
                       [c](const QString& separator) { return separator.contains(c); }) ||
           m_suffix.contains(c);
}

QString TDateText::separatorAfter(int part) const {
    return m_separators.value(part, QStringLiteral("."));
}

QList<TDateText::Part> TDateText::parts(const QString& text) const {
    QList<Part> found;
    const int length = int(text.size());
    if (digitsOnly(text)) {
        int start = 0;
        for (qsizetype field = 0; field < m_kinds.size(); ++field) {
            const bool last = field + 1 == m_kinds.size();
            const int end = last ? length : qMin(length, start + widthOf(m_kinds[field]));
            found.append({start, end});
            if (end >= length)
                break;
            start = end;
        }
        if (found.isEmpty())
            found.append({0, length});
        return found;
    }
    // Separated by one character each, or by the format's own separator
    // where that is longer (". ", say).
    int start = 0;
    int i = 0;
    while (i < length) {
        if (isDigit(text[i])) {
            ++i;
            continue;
        }
        int separator = 1;
        for (const QString& own : m_separators) {
            if (own.size() > separator && QStringView(text).mid(i).startsWith(own))
                separator = int(own.size());
        }
        found.append({start, i});
        i += separator;
        start = i;
    }
    found.append({start, length});
    // What the format writes after the last field ("2024年03月08日") ends no part.
    if (found.size() > m_kinds.size() && found.last().start == found.last().end && !m_suffix.isEmpty() &&
        text.endsWith(m_suffix))
        found.removeLast();
    return found;
}

int TDateText::partAt(const QString& text, int position) const {
    const QList<Part> all = parts(text);
    int before = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].start <= position && position <= all[i].end)
            return int(i);
        if (all[i].end <= position)
            before = int(i);
    }
    return before;
}

bool TDateText::couldBecomeDate(const QString& text) const {
    if (!isUsable())
        return false;
    if (digitsOnly(text))
        return text.size() <= 8;
    for (const QChar c : text) {
        if (!isDigit(c) && !isSeparator(c))
            return false;
    }
    const QList<Part> all = parts(text);
    if (all.size() > m_kinds.size())
        return false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].end - all[i].start > widthOf(m_kinds[i]))
            return false;
    }
    return true;
}

bool TDateText::isWhole(const QString& text) const {
    if (!isUsable())
        return false;
    if (digitsOnly(text))
        return text.size() == 8;
    if (!couldBecomeDate(text))
        return false;
    const QList<Part> all = parts(text);
    if (all.size() != m_kinds.size())
        return false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].end - all[i].start != widthOf(m_kinds[i]))
            return false;
    }
    return true;
}

QDate TDateText::date(const QString& text) const {
    if (!isUsable() || (digitsOnly(text) && text.size() != 8) || !couldBecomeDate(text))
        return {};
    const QList<Part> all = parts(text);
    if (all.size() != m_kinds.size())
        return {};
    int day = 0;
    int month = 0;
    int year = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QStringView digits = QStringView(text).mid(all[i].start, all[i].end - all[i].start);
        if (digits.isEmpty())
            return {};
        const int value = valueOf(digits);
        if (m_kinds[i] == QLatin1Char('d'))
            day = value;
        else if (m_kinds[i] == QLatin1Char('M'))
            month = value;
        else
            year = digits.size() <= 2 ? 2000 + value : value;
    }
    return QDate(year, month, day);
}

TDateText::Replacement TDateText::digitTyped(const QString& text, int from, int to, QChar digit) const {
    const QString typed = text.left(from) + digit + text.mid(to);
    if (couldBecomeDate(typed))
        return {from, to, QString(digit)};
    return {0, int(text.size()), QString(digit)};
}

bool TDateText::separatorTyped(const QString& text, int from, int to, Replacement* replacement) const {
    const QString before = text.left(from);
    const QString after = text.mid(to);
    // It ends a part that has digits, and does not stand against another separator.
    if (before.isEmpty() || !isDigit(before.back()) || (!after.isEmpty() && !isDigit(after.front())))
        return false;
    const int ended = int(parts(before).size()) - 1;
    if (ended >= m_kinds.size() - 1)
        return false;
    const QString separator = separatorAfter(ended);
    if (!couldBecomeDate(before + separator + after))
        return false;
    *replacement = {from, to, separator};
    return true;
}

int TDateText::nextPartStart(const QString& text, int caret) const {
    const QList<Part> all = parts(text);
    const int next = partAt(text, caret) + 1;
    return next < all.size() ? all[next].start : -1;
}
