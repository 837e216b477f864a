#include "IniDocument.h"

namespace {
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray folded(QByteArrayView name)
{
    QByteArray result = name.toByteArray();
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return result;
}

// Moves begin and end inward past blanks.
void trim(const char* data, qsizetype& begin, qsizetype& end)
{
    while (begin < end && isBlank(data[begin]))
        ++begin;
    while (end > begin && isBlank(data[end - 1]))
        --end;
}

QByteArrayView trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    trim(text.data(), begin, end);
    return text.sliced(begin, end - begin);
}
} // namespace

IniDocument::IniDocument(QByteArray content)
    : m_content(std::move(content))
{
    parse();
}

void IniDocument::parse()
{
    const char* data = m_content.constData();
    const qsizetype size = m_content.size();
    qsizetype pos = m_content.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    Section* current = nullptr;

    while (pos < size) {
        const qsizetype lineBegin = pos;
        const char* newline = static_cast<const char*>(memchr(data + pos, '\n', size_t(size - pos)));
        const bool ended = newline != nullptr;
        const qsizetype next = ended ? (newline - data) + 1 : size;
        qsizetype lineEnd = ended ? next - 1 : size;
        while (lineEnd > lineBegin && data[lineEnd - 1] == '\r')
            --lineEnd;
        pos = next;

        qsizetype textBegin = lineBegin;
        qsizetype textEnd = lineEnd;
        trim(data, textBegin, textEnd);
        if (textBegin == textEnd)
            continue; // blank line
        if (data[textBegin] == ';')
            continue; // comment

        if (data[textBegin] == '[') {
            const char* close =
                static_cast<const char*>(memchr(data + textBegin, ']', size_t(textEnd - textBegin)));
            if (close) {
                const QByteArrayView name =
                    trimmed(QByteArrayView(data + textBegin + 1, close - (data + textBegin + 1)));
                m_sections.append(Section{lineBegin, next, ended, {}});
                current = &m_sections.last();
                const QByteArray foldedName = folded(name);
                if (!m_firstSection.contains(foldedName))
                    m_firstSection.insert(foldedName, m_sections.size() - 1);
                continue;
            }
        }

        if (!current)
            continue; // text before the first section belongs to none
        current->insertAt = next;
        current->lastLineEnded = ended;

        const char* equals = static_cast<const char*>(memchr(data + textBegin, '=', size_t(textEnd - textBegin)));
        if (!equals)
            continue;
        qsizetype keyBegin = textBegin;
        qsizetype keyEnd = equals - data;
        trim(data, keyBegin, keyEnd);
        if (keyBegin == keyEnd)
            continue;
        qsizetype valueBegin = (equals - data) + 1;
        qsizetype valueEnd = textEnd;
        trim(data, valueBegin, valueEnd);
        current->entries.append(Entry{folded(QByteArrayView(data + keyBegin, keyEnd - keyBegin)), lineBegin,
                                      lineEnd, valueBegin, valueEnd});
    }
}

const IniDocument::Section* IniDocument::findSection(QByteArrayView section) const
{
    const auto found = m_firstSection.constFind(folded(trimmed(section)));
    return found == m_firstSection.cend() ? nullptr : &m_sections[*found];
}

const IniDocument::Entry* IniDocument::findEntry(const Section& section, QByteArrayView key)
{
    const QByteArray wanted = folded(trimmed(key));
    for (const Entry& entry : section.entries) {
        if (entry.foldedKey == wanted)
            return &entry;
    }
    return nullptr;
}

std::optional<QByteArray> IniDocument::value(QByteArrayView section, QByteArrayView key) const
{
    const Section* found = findSection(section);
    const Entry* entry = found ? findEntry(*found, key) : nullptr;
    if (!entry)
        return std::nullopt;
    QByteArrayView text(m_content.constData() + entry->valueBegin, entry->valueEnd - entry->valueBegin);
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.sliced(1, text.size() - 2);
    return text.first(std::min(text.size(), MaxValueLength)).toByteArray();
}

QByteArray IniDocument::withValue(QByteArrayView section, QByteArrayView key, QByteArrayView value) const
{
    const QByteArray line = key.toByteArray() + '=' + value.toByteArray();
    QByteArray result = m_content;

    const Section* found = findSection(section);
    if (!found) {
        if (!result.isEmpty() && !result.endsWith('\n'))
            result += "\r\n";
        result += '[' + section.toByteArray() + "]\r\n" + line + "\r\n";
        return result;
    }
    if (const Entry* entry = findEntry(*found, key)) {
        result.replace(entry->begin, entry->end - entry->begin, line);
        return result;
    }
    const QByteArray insertion = (found->lastLineEnded ? QByteArray() : QByteArray("\r\n")) + line + "\r\n";
    result.insert(found->insertAt, insertion);
    return result;
}
