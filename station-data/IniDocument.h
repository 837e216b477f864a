#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <optional>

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

    explicit IniDocument(QByteArray content = {});

    const QByteArray& content() const { return m_content; }

    // The value, at most MaxValueLength bytes; nullopt when section or key is missing.
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;

    // The content with key=value written into the section.
    QByteArray withValue(QByteArrayView section, QByteArrayView key, QByteArrayView value) const;

private:
    struct Entry {
        QByteArray foldedKey;
        qsizetype begin; // of the line
        qsizetype end;   // of its text, before the line end
        qsizetype valueBegin;
        qsizetype valueEnd;
    };
    struct Section {
        qsizetype headerBegin;
        qsizetype insertAt;    // just after the line end of its last non-blank line
        bool lastLineEnded;    // whether that line has a line end
        QList<Entry> entries;
    };

    const Section* findSection(QByteArrayView section) const;
    static const Entry* findEntry(const Section& section, QByteArrayView key);
    void parse();

    QByteArray m_content;
    QList<Section> m_sections;
    QHash<QByteArray, qsizetype> m_firstSection; // folded name -> index in m_sections
};
