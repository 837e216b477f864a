#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>

// The text of ticket.ini, read and changed as the Windows profile functions do.
//
// The text is taken byte for byte; it is never decoded. Lines end in CR LF (a
// bare LF is accepted too). Section and key names are compared without regard
// to ASCII case. Files written by hand or by Windows are read like this:
//  - blank lines, and lines that are neither a section header nor key=value,
//    are skipped;
//  - a line whose first non-blank character is ';' is a comment, never a key;
//  - blanks and tabs around the key and around the value are not part of them;
//  - a value enclosed in a matching pair of '"' or '\'' loses the pair;
//  - a last line without a line end is read like any other;
//  - a section or key that occurs twice: the first occurrence is the one read
//    and written, later ones are kept as they are;
//  - a UTF-8 byte order mark at the start is skipped (and kept).
// A write changes the bytes of its one entry and leaves every other byte as it
// was; a new key goes after the last non-blank line of its section, a new
// section to the end of the file.
class IniDocument {
public:
    static constexpr qsizetype MaxValueLength = 2047;
    // Larger content is taken as empty.
    static constexpr qsizetype MaxContentSize = 1 << 30;

    explicit IniDocument(QByteArray content = {});
    ~IniDocument();
    IniDocument(IniDocument&&) noexcept;
    IniDocument& operator=(IniDocument&&) noexcept;

    const QByteArray& content() const { return m_content; }

    // The value, at most MaxValueLength bytes; nullopt when section or key is missing.
    // The first call builds an index of the sections, so that many reads of
    // one document stay cheap; reads in the order of the sections in the file
    // find each section next to the one before.
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;
    // The same as a view into the document, valid while it lives.
    std::optional<QByteArrayView> valueView(QByteArrayView section, QByteArrayView key) const;

    // The keys of the section with their values, in the order of the file, as
    // value() reads them (a repeated key once, with its first value).
    QList<std::pair<QByteArray, QByteArray>> entries(QByteArrayView section) const;
    // The keys of the section that stand in it again after their first line,
    // as written there, in the order of the file: entries() passes them over.
    QList<QByteArray> repeatedKeys(QByteArrayView section) const;
    // The lines of the section that no read takes (neither key=value with a
    // name, nor blank, nor a comment), without the blanks around them.
    QList<QByteArray> otherLines(QByteArrayView section) const;

    // The names of the sections in the order of the file, each name once
    // (as it is written at its first header), without the blanks around it.
    QList<QByteArrayView> sectionNames() const;
    // A fingerprint of the section headers (their number and a 64-bit hash
    // of their names, in order): two documents with the same ones have, but
    // for a chance of 2^-64, the same sections.
    std::pair<qsizetype, quint64> sectionsFingerprint() const { return {m_sectionCount, m_sectionsHash}; }

    // The content with key=value written into the section.
    QByteArray withValue(QByteArrayView section, QByteArrayView key, QByteArrayView value) const;

    struct Assignment {
        QByteArrayView section;
        QByteArrayView key;
        QByteArrayView value;
    };
    // The content with all the values written, in their order: the same text
    // as withValue() one after the other, from this one parse.
    QByteArray withValues(std::span<const Assignment> assignments) const;
    QByteArray withValues(std::initializer_list<Assignment> assignments) const {
        return withValues(std::span<const Assignment>(assignments.begin(), assignments.size()));
    }

private:
    enum class Kind : quint8 { Section, Entry, Other };
    // Offsets into m_content; for a section the name, for an entry key and value.
    // 32-bit offsets keep the table small; ticket.ini stays far below 2 GiB.
    struct Line {
        qint32 begin;
        qint32 end; // before the line end
        qint32 next;
        qint32 nameBegin;
        qint32 nameEnd;
        qint32 valueBegin;
        qint32 valueEnd;
        Kind kind;
    };
    struct SectionIndex;

    void parse();
    QByteArrayView name(const Line& line) const {
        return QByteArrayView(m_content.constData() + line.nameBegin, line.nameEnd - line.nameBegin);
    }
    qsizetype findSectionLinear(QByteArrayView section) const;
    void buildIndex() const;
    qsizetype findSection(QByteArrayView section) const;
    qsizetype nextSection(qsizetype line) const;
    qsizetype findEntry(qsizetype header, QByteArrayView key) const;

    QByteArray m_content;
    qsizetype m_sectionCount = 0;
    quint64 m_sectionsHash = 14695981039346656037ull;
    QList<Line> m_lines; // section headers, entries and other non-blank, non-comment lines
    mutable std::unique_ptr<SectionIndex> m_index;
    // The header after the section found last; where reads in file order look first.
    mutable qsizetype m_expectedSection = std::numeric_limits<qsizetype>::max();
};
