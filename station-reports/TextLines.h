#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// An ordered list of text lines kept as one text, the lines joined by '\n'.
// A listing of thousands of lines then costs no string per line, and the
// window shows the text as it is.
class TextLines {
public:
    void reserve(qsizetype lines, qsizetype characters);
    void append(QStringView line);
    // Adds a line of `length` characters, to be written where the result points.
    QChar* appendLine(qsizetype length) {
        const qsizetype start = m_starts.empty() ? 0 : m_text.size() + 1;
        m_text.resize(start + length);
        QChar* text = m_text.data();
        if (start > 0)
            text[start - 1] = QLatin1Char('\n');
        m_starts.push_back(start);
        return text + start;
    }

    qsizetype size() const { return qsizetype(m_starts.size()); }
    QString at(qsizetype index) const;
    QStringList toStringList() const;
    // The lines joined by '\n', without a line end after the last.
    const QString& text() const { return m_text; }

private:
    QString m_text;
    std::vector<qsizetype> m_starts; // where each line begins in m_text
};
