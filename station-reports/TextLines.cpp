#include "TextLines.h"

#include <algorithm>

void TextLines::reserve(qsizetype lines, qsizetype characters) {
    m_starts.reserve(size_t(lines));
    m_text.reserve(characters + lines);
}

void TextLines::append(QStringView line) {
    std::copy(line.begin(), line.end(), appendLine(line.size()));
}

QString TextLines::at(qsizetype index) const {
    const qsizetype begin = m_starts.at(size_t(index));
    const qsizetype end = index + 1 < size() ? m_starts[size_t(index + 1)] - 1 : m_text.size();
    return m_text.sliced(begin, end - begin);
}

QStringList TextLines::toStringList() const {
    QStringList lines;
    lines.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        lines.append(at(i));
    return lines;
}
