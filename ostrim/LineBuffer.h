#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// A text of any number of lines, kept as compactly as it came: the bytes of a
// file as it was read (8-bit, in the encoding of the regional settings), and
// for each line where it begins in them. A line that was edited is kept
// apart, as a string of its own; all others are decoded only when asked for.
// A log of 2,000,000 lines (47 MB) so takes its bytes and 4 bytes a line,
// where a string per line took ten times the file (the model a view shows,
// apart from the view, as qBittorrent keeps its log). Where each line begins
// is kept in 4 bytes a line while the text is below 2 GiB, in 8 above.
class LineBuffer {
public:
    LineBuffer();

    // The text of a file: lines end in LF (a CR before it is no part of the
    // line); a last line without an end is a line too.
    void setBytes(QByteArray bytes);
    void setLines(QStringList lines);

    qsizetype size() const { return qsizetype(m_wide ? m_wideLines.size() : m_lines.size()); }
    QString line(qsizetype index) const;
    // The line's length in bytes as read, or in characters once edited: what
    // the widest line is judged by, without decoding every line.
    qsizetype roughLength(qsizetype index) const;

    // Lines as the buffer keeps them: what an edit replaced, to be put back
    // by an undo (8 bytes a line, whatever the lines hold).
    using Entries = std::vector<qint64>;

    // The line with the most bytes or characters (the first of them), found
    // from where the lines begin, without reading them.
    qsizetype widestLine() const;

    // Replaces `count` lines from `first` by `with` (an edit); returns what it replaced.
    Entries replace(qsizetype first, qsizetype count, const QStringList& with);
    // Replaces `count` lines from `first` by lines an earlier replace() gave.
    Entries replaceEntries(qsizetype first, qsizetype count, const Entries& with);

    // Where a text was found: its line, and its column and length in characters.
    struct Hit {
        qsizetype line = -1; // -1: nowhere
        qsizetype column = 0;
        qsizetype length = 0;
    };
    // Where `needle` stands next, from the column of the line on (backward:
    // the last place that begins before it), round past the text's end (or
    // start) to where the search began. Letters are compared without regard
    // to case (the ASCII ones in lines as read).
    Hit find(const QString& needle, qsizetype line, qsizetype column, bool backward = false) const;

    // The lines joined by '\n'.
    QString text() const;
    // The bytes the text was read as (empty once nothing of them is shown any more).
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArrayView originalLine(qint64 start) const;
    qsizetype originalEnd(qint64 start) const; // where that line's text ends in the bytes
    qint64 entry(qsizetype index) const {
        return m_wide ? m_wideLines[size_t(index)] : qint64(m_lines[size_t(index)]);
    }
    template <typename Vector>
    static Entries replaceIn(Vector& lines, qsizetype first, qsizetype count, const Entries& with);

    QByteArray m_bytes;
    // For each line: >= 0 where it begins in m_bytes; < 0 -(index + 1) in
    // m_edited. In m_lines while they fit 32 bits, else in m_wideLines.
    bool m_wide = false;
    std::vector<qint32> m_lines;
    std::vector<qint64> m_wideLines;
    QStringList m_edited;
};
