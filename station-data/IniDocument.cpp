/*
 * Reads INI text by splitting it once, at construction, into a table of line offsets, and answers
 * every lookup from that table without copying the text. A read goes from the section's header to
 * the entry below it and then cuts the value out of the content. The section index is built at the
 * first read that needs it, and it and the remembered position change inside const methods, so one
 * document must not be read from two threads at once. Writes leave the document alone and return
 * new content; to read that, a new document must be made from it.
 */
#include "IniDocument.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
Q_ALWAYS_INLINE bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Folds A to Z only. Other bytes, such as those of umlauts, must match exactly, since the text is
// never decoded.
Q_ALWAYS_INLINE char foldedChar(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The bytes may start at any address; memcpy reads them without the alignment and aliasing trouble
// of a pointer cast.
template <typename Word> Q_ALWAYS_INLINE Word word(const char* bytes) {
    Word value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Whole words at a time, the last one overlapping: a listing compares a date
// key and a key name per day.
Q_ALWAYS_INLINE bool sameBytes(const char* a, const char* b, qsizetype size) {
    if (size >= 8) {
        // Stops before the last word, which the overlapping compare below takes. For 20 bytes it
        // compares at 0 and 8, then the last word at 12; for 16 bytes at 0, then at 8.
        for (qsizetype i = 0; i + 8 < size; i += 8) {
            if (word<quint64>(a + i) != word<quint64>(b + i))
                return false;
        }
        return word<quint64>(a + size - 8) == word<quint64>(b + size - 8);
    }
    // For 4 to 7 bytes two overlapping halves cover everything: with 6 bytes they are 0 to 3 and 2
    // to 5.
    if (size >= 4)
        return word<quint32>(a) == word<quint32>(b) &&
               word<quint32>(a + size - 4) == word<quint32>(b + size - 4);
    for (qsizetype i = 0; i < size; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Folding never changes the length, so names of different sizes differ at once. Blanks are not
// removed here; callers must pass trimmed names.
Q_ALWAYS_INLINE bool sameName(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    // Names are mostly spelled the same on both sides, and then the slower loop with folding is
    // not needed.
    if (sameBytes(a.data(), b.data(), a.size()))
        return true;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && foldedChar(a[i]) != foldedChar(b[i]))
            return false;
    }
    return true;
}

// Narrows the range in place. A range of blanks alone ends with begin equal to end, which parse
// takes as a blank line or an empty name.
Q_ALWAYS_INLINE void trim(const char* data, qsizetype& begin, qsizetype& end) {
    while (begin < end && isBlank(data[begin]))
        ++begin;
    while (end > begin && isBlank(data[end - 1]))
        --end;
}

Q_ALWAYS_INLINE QByteArrayView trimmed(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    trim(text.data(), begin, end);
    return text.sliced(begin, end - begin);
}

// FNV-1a over the name without regard to ASCII case.
quint32 foldedHash(QByteArrayView name) {
    quint32 hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ quint8(foldedChar(c))) * 16777619u;
    return hash;
}
} // namespace

// Open addressing over the first header of every section name.
struct IniDocument::SectionIndex {
    std::vector<qint32> lines; // index in m_lines + 1; 0 marks a free slot
    // The full hash of the name in the same slot; comparing it first spares most comparisons of
    // names while probing.
    std::vector<quint32> hashes;
    // The number of slots less one. That number is a power of two, so a bitwise and with the mask
    // wraps the slot number.
    quint32 mask = 0;
    std::vector<bool> repeated; // by line: a header whose name an earlier header has
};

IniDocument::IniDocument(QByteArray content)
    : m_content(std::move(content)) {
    parse();
}

// These are defined here and not in the header because the unique_ptr needs the complete
// SectionIndex to destroy it.
IniDocument::~IniDocument() = default;
IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;

// Fills m_lines and the fingerprint in one pass. The offsets count from the start of m_content, so
// the content must not change afterwards.
void IniDocument::parse() {
    // The limit of 2^30 bytes also keeps each offset within qint32. The line table stays empty, so
    // lookups find nothing.
    if (m_content.size() > MaxContentSize)
        return; // TTicketStore neither reads nor writes such a file
    const char* data = m_content.constData();
    const qsizetype size = m_content.size();
    // Without this step a header on the first line would not begin with '[' and would be missed.
    // Offsets still include the three bytes, so writes keep them.
    qsizetype pos = m_content.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // One more than the line feeds, for a last line without one; the table never has to grow while
    // parsing.
    m_lines.reserve(m_content.count('\n') + 1);

    while (pos < size) {
        const qsizetype lineBegin = pos;
        const char* newline = static_cast<const char*>(std::memchr(data + pos, '\n', size_t(size - pos)));
        const qsizetype next = newline ? (newline - data) + 1 : size;
        qsizetype lineEnd = newline ? next - 1 : size;
        // Takes off all carriage returns at the end, not just one. For "a=1\r\n" at offset 0,
        // lineEnd becomes 3 while next stays 5.
        while (lineEnd > lineBegin && data[lineEnd - 1] == '\r')
            --lineEnd;
        pos = next;

        qsizetype textBegin = lineBegin;
        qsizetype textEnd = lineEnd;
        trim(data, textBegin, textEnd);
        // Skipped lines get no entry in the table. withValues relies on that to find the last line
        // of a section that matters.
        if (textBegin == textEnd || data[textBegin] == ';')
            continue; // blank line or comment

        Kind kind = Kind::Other;
        qsizetype nameBegin = 0;
        qsizetype nameEnd = 0;
        qsizetype valueBegin = 0;
        qsizetype valueEnd = 0;
        const qsizetype length = textEnd - textBegin;
        // A header needs its ']' on the same line, and text after it is ignored. A line such as
        // "[a=b" has none and is tried as an entry, with the name "[a".
        const char* close = data[textBegin] == '['
                                ? static_cast<const char*>(std::memchr(data + textBegin, ']', size_t(length)))
                                : nullptr;
        if (close) {
            kind = Kind::Section;
            nameBegin = textBegin + 1;
            nameEnd = close - data;
            trim(data, nameBegin, nameEnd);
            // FNV-1a over the names, each ended by a byte no name holds.
            for (qsizetype c = nameBegin; c < nameEnd; ++c)
                m_sectionsHash = (m_sectionsHash ^ quint8(data[c])) * 1099511628211ull;
            // The separator keeps the sections "ab" and "c" apart from "a" and "bc". The bytes are
            // hashed as written, so a change of case alone also changes the fingerprint.
            m_sectionsHash = (m_sectionsHash ^ quint8('\n')) * 1099511628211ull;
            ++m_sectionCount;
        } else if (const char* equals =
                       static_cast<const char*>(std::memchr(data + textBegin, '=', size_t(length)))) {
            // The first '=' divides the line, so "a = b=c" has the name "a" and the value "b=c".
            nameBegin = textBegin;
            nameEnd = equals - data;
            trim(data, nameBegin, nameEnd);
            // A line like "=5" has no name and stays Kind::Other, so otherLines reports it.
            if (nameEnd > nameBegin) {
                kind = Kind::Entry;
                valueBegin = (equals - data) + 1;
                valueEnd = textEnd;
                trim(data, valueBegin, valueEnd);
            }
        }
        // For "key = 1\r\n" at offset 0 this stores begin 0, end 7, next 9, the name from 0 to 3
        // and the value from 6 to 7. The line keeps its outer blanks in begin and end; only name
        // and value are trimmed.
        m_lines.append(Line{qint32(lineBegin), qint32(lineEnd), qint32(next), qint32(nameBegin),
                            qint32(nameEnd), qint32(valueBegin), qint32(valueEnd), kind});
    }
}

// The views point into m_content and are valid only while the document lives. The index is needed
// for its marks on repeated headers.
QList<QByteArrayView> IniDocument::sectionNames() const {
    if (!m_index)
        buildIndex();
    QList<QByteArrayView> names;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section && !m_index->repeated[size_t(i)])
            names.append(name(m_lines[i]));
    }
    return names;
}

// Gives the same answer as findSection, the first matching header or -1, but without building the
// index; withValues uses it when no read has built one yet.
qsizetype IniDocument::findSectionLinear(QByteArrayView section) const {
    const QByteArrayView wanted = trimmed(section);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == Kind::Section && sameName(name(m_lines[i]), wanted))
            return i;
    }
    return -1;
}

void IniDocument::buildIndex() const {
    m_index = std::make_unique<SectionIndex>();
    qsizetype sections = 0;
    for (const Line& line : m_lines)
        sections += line.kind == Kind::Section ? 1 : 0;
    // At least twice as many slots as headers, so a free slot always remains and every probe ends.
    // With 20 sections the capacity goes from 16 over 32 to 64.
    quint32 capacity = 16;
    while (capacity < 2 * sections)
        capacity *= 2;
    m_index->lines.assign(capacity, 0);
    m_index->hashes.assign(capacity, 0);
    m_index->mask = capacity - 1;
    m_index->repeated.assign(size_t(m_lines.size()), false);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind != Kind::Section)
            continue;
        const QByteArrayView header = name(m_lines[i]);
        const quint32 hash = foldedHash(header);
        // Starts at the slot the hash gives and moves on one at a time, wrapping at the end, until
        // it meets a free slot or the same name.
        for (quint32 slot = hash & m_index->mask;; slot = (slot + 1) & m_index->mask) {
            const qint32 taken = m_index->lines[slot];
            if (taken == 0) {
                // Lines are taken in file order, so the slot belongs to the first header of a
                // name. Later ones are only marked as repeated and never entered.
                m_index->lines[slot] = qint32(i + 1);
                m_index->hashes[slot] = hash;
                break;
            }
            if (m_index->hashes[slot] == hash && sameName(name(m_lines[taken - 1]), header)) {
                m_index->repeated[size_t(i)] = true; // the first occurrence counts
                break;
            }
        }
    }
}

// Returns the number of lines if no header follows, which the bounds check in findSection then
// turns down.
inline qsizetype IniDocument::nextSection(qsizetype line) const {
    do
        ++line;
    while (line < m_lines.size() && m_lines[line].kind != Kind::Section);
    return line;
}

qsizetype IniDocument::findSection(QByteArrayView section) const {
    if (!m_index)
        buildIndex();
    const QByteArrayView wanted = trimmed(section);
    // Reads in the order of the file (a listing walks the days in the order
    // Kalvo added them) find their section right after the previous one.
    if (m_expectedSection < m_lines.size()) {
        // A repeated header must not be accepted here, even if its name fits, since the first one
        // is the one to read; the hash lookup below then finds that one.
        if (sameName(name(m_lines[m_expectedSection]), wanted) &&
            !m_index->repeated[size_t(m_expectedSection)]) {
            const qsizetype found = m_expectedSection;
            m_expectedSection = nextSection(found);
            return found;
        }
    }
    const quint32 hash = foldedHash(wanted);
    for (quint32 slot = hash & m_index->mask;; slot = (slot + 1) & m_index->mask) {
        const qint32 taken = m_index->lines[slot];
        // A free slot ends the search: had the name been entered, it would stand here or earlier
        // on the way. The remembered position stays as it was.
        if (taken == 0)
            return -1;
        if (m_index->hashes[slot] == hash && sameName(name(m_lines[taken - 1]), wanted)) {
            m_expectedSection = nextSection(taken - 1);
            return taken - 1;
        }
    }
}

// Takes the index of a header line and searches up to the next header, so a key in a later section
// of the same name is not found. Lines of Kind::Other are passed over.
qsizetype IniDocument::findEntry(qsizetype header, QByteArrayView key) const {
    const QByteArrayView wanted = trimmed(key);
    for (qsizetype i = header + 1; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i) {
        if (m_lines[i].kind == Kind::Entry && sameName(name(m_lines[i]), wanted))
            return i;
    }
    return -1;
}

QList<std::pair<QByteArray, QByteArray>> IniDocument::entries(QByteArrayView section) const {
    QList<std::pair<QByteArray, QByteArray>> found;
    const qsizetype header = findSection(section);
    if (header < 0)
        return found;
    for (qsizetype i = header + 1; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i) {
        const Line& line = m_lines[i];
        if (line.kind != Kind::Entry)
            continue;
        const QByteArray key = name(line).toByteArray();
        // Compares with every key found so far, without regard to case, so the cost grows with the
        // square of the number of keys in the section.
        if (std::any_of(found.cbegin(), found.cend(),
                        [&key](const auto& entry) { return sameName(entry.first, key); }))
            continue; // as a read finds it: the first of a repeated key
        // Reading through valueView gives each value the same treatment of quotes and length as
        // value(). The key is new at this point, so the first match is this very line.
        if (const std::optional<QByteArrayView> text = valueView(section, key))
            found.append({key, text->toByteArray()});
    }
    return found;
}

QList<QByteArray> IniDocument::otherLines(QByteArrayView section) const {
    QList<QByteArray> lines;
    const qsizetype header = findSection(section);
    if (header < 0)
        return lines;
    for (qsizetype i = header + 1; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i) {
        // Lines of this kind have no usable name or value offsets, so the text is cut from the
        // whole line and trimmed here.
        if (m_lines[i].kind == Kind::Other)
            lines.append(
                QByteArrayView(m_content.constData() + m_lines[i].begin, m_lines[i].end - m_lines[i].begin)
                    .trimmed()
                    .toByteArray());
    }
    return lines;
}

// Only the first line of a key goes into seen; each later one is reported in its own spelling. For
// a=1, A=2, a=3 the result is "A" and "a".
QList<QByteArray> IniDocument::repeatedKeys(QByteArrayView section) const {
    QList<QByteArray> seen;
    QList<QByteArray> repeated;
    const qsizetype header = findSection(section);
    if (header < 0)
        return repeated;
    for (qsizetype i = header + 1; i < m_lines.size() && m_lines[i].kind != Kind::Section; ++i) {
        if (m_lines[i].kind != Kind::Entry)
            continue;
        const QByteArray key = name(m_lines[i]).toByteArray();
        if (std::any_of(seen.cbegin(), seen.cend(),
                        [&key](const QByteArray& first) { return sameName(first, key); }))
            repeated.append(key);
        else
            seen.append(key);
    }
    return repeated;
}

// Copies the bytes, so the result may outlive the document, unlike that of valueView.
std::optional<QByteArray> IniDocument::value(QByteArrayView section, QByteArrayView key) const {
    const std::optional<QByteArrayView> text = valueView(section, key);
    return text ? std::optional<QByteArray>(text->toByteArray()) : std::nullopt;
}

std::optional<QByteArrayView> IniDocument::valueView(QByteArrayView section, QByteArrayView key) const {
    const qsizetype header = findSection(section);
    const qsizetype entry = header < 0 ? -1 : findEntry(header, key);
    if (entry < 0)
        return std::nullopt;
    const Line& line = m_lines[entry];
    QByteArrayView text(m_content.constData() + line.valueBegin, line.valueEnd - line.valueBegin);
    // One pair at most is removed, and both ends must be the same quote. A lone quote stays
    // because of the size check, a quoted empty text becomes an empty value rather than nullopt,
    // and blanks inside the quotes remain.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.sliced(1, text.size() - 2);
    // The limit counts bytes and applies after the quotes are gone.
    return text.first(std::min(text.size(), MaxValueLength));
}

QByteArray IniDocument::withValue(QByteArrayView section, QByteArrayView key, QByteArrayView value) const {
    return withValues({{section, key, value}});
}

// Works in three steps: group the assignments by section and key, turn them into edits of the old
// content, then copy the content once with the edits put in. The document itself is not changed.
QByteArray IniDocument::withValues(std::span<const Assignment> assignments) const {
    // The lines each section gets: existing entries are replaced where they
    // stand, missing keys go after the section's last line, missing sections
    // to the end of the file; all in the order of the assignments, as if they
    // were written one after the other.
    struct Entry {
        // Key and section name are views into the caller's data, which must stay valid until the
        // call returns.
        QByteArrayView key;
        QByteArray line;
        qsizetype existing; // index into m_lines, or -1
    };
    struct Section {
        QByteArrayView name;
        qsizetype header; // index into m_lines, or -1
        std::vector<Entry> entries;
    };
    std::vector<Section> sections;
    for (const Assignment& assignment : assignments) {
        // Names are matched as in a read, without outer blanks or case, so two spellings of one
        // new section do not create it twice; the first spelling is the one written.
        auto section = std::find_if(sections.begin(), sections.end(), [&](const Section& known) {
            return sameName(trimmed(known.name), trimmed(assignment.section));
        });
        if (section == sections.end()) {
            // Uses the index if reads have already built it. Otherwise it scans, so a single write
            // does not pay for an index.
            const qsizetype header =
                m_index ? findSection(assignment.section) : findSectionLinear(assignment.section);
            sections.push_back(Section{assignment.section, header, {}});
            section = sections.end() - 1;
        }
        // The line is put in as given, with no blanks around '=' and no quotes added. Where it
        // replaces an entry, the old spelling of the key and its indentation go too.
        QByteArray line = assignment.key.toByteArray() + '=' + assignment.value.toByteArray();
        auto entry = std::find_if(section->entries.begin(), section->entries.end(), [&](const Entry& known) {
            return sameName(trimmed(known.key), trimmed(assignment.key));
        });
        // The later assignment wins but keeps the place of the first: x=5 and then x=7 give one
        // line, x=7.
        if (entry != section->entries.end()) {
            entry->line = std::move(line);
            continue;
        }
        const qsizetype existing = section->header < 0 ? -1 : findEntry(section->header, assignment.key);
        section->entries.push_back(Entry{assignment.key, std::move(line), existing});
    }

    // Replaces the bytes from begin up to end with the text; with begin equal to end it is an
    // insertion.
    struct Change {
        qsizetype begin;
        qsizetype end;
        QByteArray text;
    };
    std::vector<Change> changes;
    QByteArray appended;
    for (const Section& section : sections) {
        QByteArray added;
        for (const Entry& entry : section.entries) {
            // The range stops before the line end, so the old line keeps its CR LF or bare LF.
            if (entry.existing >= 0)
                changes.push_back(
                    Change{m_lines[entry.existing].begin, m_lines[entry.existing].end, entry.line});
            else
                added += entry.line + "\r\n";
        }
        if (added.isEmpty())
            continue;
        if (section.header < 0) {
            appended += '[' + section.name.toByteArray() + "]\r\n" + added;
            continue;
        }
        // After the last line of the section that is neither blank nor a comment.
        qsizetype last = section.header;
        while (last + 1 < m_lines.size() && m_lines[last + 1].kind != Kind::Section)
            ++last;
        const Line& after = m_lines[last];
        // False for a last line of the file without a line feed; the new keys then need a CR LF in
        // front, or they would run into that line.
        const bool ended = after.next > after.end && m_content[after.next - 1] == '\n';
        changes.push_back(
            Change{after.next, after.next, (ended ? QByteArray() : QByteArray("\r\n")) + added});
    }
    if (!appended.isEmpty()) {
        if (!m_content.isEmpty() && !m_content.endsWith('\n'))
            appended.prepend("\r\n");
        changes.push_back(Change{m_content.size(), m_content.size(), appended});
    }

    // Assignments may name sections in any order, but the copy below needs ascending offsets. New
    // keys of the last section and new sections can share the offset at the end of the content;
    // the stable sort keeps the keys first, as they were pushed first.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.begin < b.begin; });
    QByteArray result;
    // The net change in length, which is negative when the new lines are shorter than the old
    // ones.
    qsizetype grown = 0;
    for (const Change& change : changes)
        grown += change.text.size() - (change.end - change.begin);
    result.reserve(m_content.size() + grown);
    // Everything before this offset of the old content is already dealt with. In "[a]\r\nx=1\r\n",
    // writing x=25 copies bytes 0 to 4, adds "x=25" and goes on at 8 with the old line end, so 10
    // bytes become 11.
    qsizetype copied = 0;
    for (const Change& change : changes) {
        result.append(m_content.constData() + copied, change.begin - copied);
        result.append(change.text);
        copied = change.end;
    }
    // The rest after the last edit; without edits this is the whole content, unchanged.
    result.append(m_content.constData() + copied, m_content.size() - copied);
    return result;
}
