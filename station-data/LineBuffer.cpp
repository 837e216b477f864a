#include "LineBuffer.h"

#include <algorithm>
#include <cstring>

LineBuffer::LineBuffer() {
    setLines({});
}

void LineBuffer::setBytes(QByteArray bytes) {
    m_bytes = std::move(bytes);
    m_edited.clear();
    m_lines.clear();
    const char* data = m_bytes.constData();
    const qsizetype size = m_bytes.size();
    qsizetype lines = 1;
    for (const char* at = data;
         (at = static_cast<const char*>(std::memchr(at, '\n', size_t(data + size - at)))); ++at)
        ++lines;
    m_lines.reserve(size_t(lines));
    m_lines.push_back(0);
    for (const char* at = data;
         (at = static_cast<const char*>(std::memchr(at, '\n', size_t(data + size - at)))); ++at)
        m_lines.push_back(at + 1 - data);
    // A text that ends with a line end has no line after it: as a file's
    // last line, not an empty one more.
    if (m_lines.size() > 1 && m_lines.back() == size)
        m_lines.pop_back();
}

void LineBuffer::setLines(QStringList lines) {
    m_bytes.clear();
    m_lines.clear();
    m_edited = std::move(lines);
    if (m_edited.isEmpty())
        m_edited.append(QString());
    m_lines.reserve(size_t(m_edited.size()));
    for (qsizetype i = 0; i < m_edited.size(); ++i)
        m_lines.push_back(-(qint64(i) + 1));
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
    const qint64 entry = m_lines[size_t(index)];
    if (entry < 0)
        return m_edited.at(qsizetype(-entry - 1));
    return QString::fromLocal8Bit(originalLine(entry));
}

qsizetype LineBuffer::roughLength(qsizetype index) const {
    const qint64 entry = m_lines[size_t(index)];
    if (entry < 0)
        return m_edited.at(qsizetype(-entry - 1)).size();
    return originalLine(entry).size();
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

LineBuffer::Entries LineBuffer::replaceEntries(qsizetype first, qsizetype count, const Entries& with) {
    const auto at = m_lines.begin() + first;
    Entries replaced(at, at + count);
    if (qsizetype(with.size()) == count) {
        std::copy(with.begin(), with.end(), at);
    } else {
        m_lines.erase(at, at + count);
        m_lines.insert(m_lines.begin() + first, with.begin(), with.end());
    }
    return replaced;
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
