#include "LineBuffer.h"

#include <algorithm>
#include <cstring>
#include <limits>

LineBuffer::LineBuffer() {
    setLines({});
}

namespace {
template <typename Vector> void collectStarts(const QByteArray& bytes, Vector& starts) {
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype lines = 1;
    for (const char* at = data;
         (at = static_cast<const char*>(std::memchr(at, '\n', size_t(data + size - at)))); ++at)
        ++lines;
    starts.reserve(size_t(lines));
    starts.push_back(0);
    for (const char* at = data;
         (at = static_cast<const char*>(std::memchr(at, '\n', size_t(data + size - at)))); ++at)
        starts.push_back(typename Vector::value_type(at + 1 - data));
    // A text that ends with a line end has no line after it: as a file's
    // last line, not an empty one more.
    if (starts.size() > 1 && qsizetype(starts.back()) == size)
        starts.pop_back();
}

// Edited lines are counted from the other end, and must fit as well.
constexpr qint64 NarrowLimit = std::numeric_limits<qint32>::max() / 2;
} // namespace

void LineBuffer::setBytes(QByteArray bytes) {
    m_bytes = std::move(bytes);
    m_edited.clear();
    m_lines = {};
    m_wideLines = {};
    m_wide = m_bytes.size() >= NarrowLimit;
    if (m_wide)
        collectStarts(m_bytes, m_wideLines);
    else
        collectStarts(m_bytes, m_lines);
}

void LineBuffer::setLines(QStringList lines) {
    m_bytes.clear();
    m_lines = {};
    m_wideLines = {};
    m_wide = false;
    m_edited = std::move(lines);
    if (m_edited.isEmpty())
        m_edited.append(QString());
    m_lines.reserve(size_t(m_edited.size()));
    for (qsizetype i = 0; i < m_edited.size(); ++i)
        m_lines.push_back(-qint32(i + 1));
}

QByteArrayView LineBuffer::originalLine(qint64 start) const {
    const char* data = m_bytes.constData() + start;
    const qsizetype left = m_bytes.size() - qsizetype(start);
    const char* end = static_cast<const char*>(std::memchr(data, '\n', size_t(left)));
    qsizetype length = end ? end - data : left;
    if (length > 0 && data[length - 1] == '\r')
        --length;
    return QByteArrayView(data, length);
}

QString LineBuffer::line(qsizetype index) const {
    const qint64 start = entry(index);
    if (start < 0)
        return m_edited.at(qsizetype(-start - 1));
    return QString::fromLocal8Bit(originalLine(start));
}

qsizetype LineBuffer::roughLength(qsizetype index) const {
    const qint64 start = entry(index);
    if (start < 0)
        return m_edited.at(qsizetype(-start - 1)).size();
    return originalLine(start).size();
}

qsizetype LineBuffer::widestLine() const {
    qsizetype widest = 0;
    qsizetype widestLength = -1;
    const qsizetype lines = size();
    for (qsizetype i = 0; i < lines; ++i) {
        const qint64 start = entry(i);
        const qint64 next = i + 1 < lines ? entry(i + 1) : -1;
        // An original line followed by the next original one: the distance
        // between them, less its line end (a CR counts as a character here).
        const qsizetype length = start >= 0 && next > start ? qsizetype(next - start - 1) : roughLength(i);
        if (length > widestLength) {
            widestLength = length;
            widest = i;
        }
    }
    return widest;
}

LineBuffer::Entries LineBuffer::replace(qsizetype first, qsizetype count, const QStringList& with) {
    // Edited lines are kept in m_edited, and stay there when they are
    // replaced again: an undo may want them back.
    Entries entries;
    entries.reserve(size_t(with.size()));
    for (const QString& text : with) {
        m_edited.append(text);
        entries.push_back(-qint64(m_edited.size()));
    }
    return replaceEntries(first, count, entries);
}

template <typename Vector>
LineBuffer::Entries LineBuffer::replaceIn(Vector& lines, qsizetype first, qsizetype count,
                                          const Entries& with) {
    const auto at = lines.begin() + first;
    Entries replaced(at, at + count);
    if (qsizetype(with.size()) == count) {
        std::transform(with.begin(), with.end(), at,
                       [](qint64 value) { return typename Vector::value_type(value); });
    } else {
        lines.erase(at, at + count);
        lines.insert(lines.begin() + first, with.size(), 0);
        std::transform(with.begin(), with.end(), lines.begin() + first,
                       [](qint64 value) { return typename Vector::value_type(value); });
    }
    return replaced;
}

LineBuffer::Entries LineBuffer::replaceEntries(qsizetype first, qsizetype count, const Entries& with) {
    // So many edited lines that their numbers no longer fit: all go wide.
    if (!m_wide && m_edited.size() >= NarrowLimit) {
        m_wideLines.assign(m_lines.begin(), m_lines.end());
        m_lines = {};
        m_wide = true;
    }
    return m_wide ? replaceIn(m_wideLines, first, count, with) : replaceIn(m_lines, first, count, with);
}

QString LineBuffer::text() const {
    QString joined;
    qsizetype total = size();
    for (qsizetype i = 0; i < size(); ++i)
        total += roughLength(i);
    joined.reserve(total);
    for (qsizetype i = 0; i < size(); ++i) {
        if (i > 0)
            joined += QLatin1Char('\n');
        joined += line(i);
    }
    return joined;
}
