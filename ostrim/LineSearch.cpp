// Finding a text in a LineBuffer: runs of lines as they were read are
// searched in their bytes at once, as memmem does, so that a log of millions
// of lines is searched about as fast as its bytes are scanned; edited lines
// one by one.
#include "LineBuffer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>

namespace {
// ASCII letters without regard to case; every other byte as it is.
constexpr std::array<unsigned char, 256> foldTable() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a')
                                                  : static_cast<unsigned char>(c);
    return table;
}
constexpr std::array<unsigned char, 256> Fold = foldTable();

struct FoldedHash {
    size_t operator()(char c) const { return Fold[static_cast<unsigned char>(c)]; }
};
struct FoldedEqual {
    bool operator()(char a, char b) const {
        return Fold[static_cast<unsigned char>(a)] == Fold[static_cast<unsigned char>(b)];
    }
};
// The needle's bytes in a range of bytes: with ASCII letters, without regard
// to their case; without letters as memmem finds them (as fast as bytes are
// scanned: a number in a log of millions of lines).
class Searcher {
public:
    explicit Searcher(const QByteArray& needle)
        : m_needle(needle)
        , m_folding(std::any_of(needle.cbegin(), needle.cend(),
                                [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }))
        , m_folded(m_needle.cbegin(), m_needle.cend(), FoldedHash(), FoldedEqual()) {}

    // The first place of the needle in [from, to) of data, or -1.
    qsizetype first(const char* data, qsizetype from, qsizetype to) const {
        if (from >= to || to - from < m_needle.size())
            return -1;
        if (!m_folding) {
            const void* at =
                ::memmem(data + from, size_t(to - from), m_needle.constData(), size_t(m_needle.size()));
            return at ? qsizetype(static_cast<const char*>(at) - data) : -1;
        }
        const auto [begin, end] = m_folded(data + from, data + to);
        return begin == data + to ? -1 : qsizetype(begin - data);
    }

private:
    QByteArray m_needle;
    bool m_folding;
    std::boyer_moore_horspool_searcher<QByteArray::const_iterator, FoldedHash, FoldedEqual> m_folded;
};

qsizetype charsOf(QByteArrayView bytes) {
    const bool ascii =
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? bytes.size() : QString::fromLocal8Bit(bytes).size();
}
} // namespace

qsizetype LineBuffer::originalEnd(qint64 start) const {
    const QByteArrayView line = originalLine(start);
    return qsizetype(start) + line.size();
}

LineBuffer::Hit LineBuffer::find(const QString& needle, qsizetype line, qsizetype column,
                                 bool backward) const {
    const qsizetype lines = size();
    if (needle.isEmpty() || lines == 0)
        return {};
    line = qBound<qsizetype>(0, line, lines - 1);
    const QByteArray bytesNeedle = needle.toLocal8Bit();
    const Searcher searcher(bytesNeedle);
    const char* data = m_bytes.constData();

    // Within one line, from the byte or character `from` on (backward: the
    // last place that begins before `before`); the hit's character column
    // and length, or column -1.
    const auto inLine = [&](qsizetype index, qsizetype from, qsizetype before) -> Hit {
        const qint64 start = entry(index);
        if (start < 0) {
            const QString& text = m_edited.at(qsizetype(-start - 1));
            const qsizetype at =
                backward
                    ? (before <= 0
                           ? -1
                           : text.lastIndexOf(needle, qMin(before - 1, text.size() - 1), Qt::CaseInsensitive))
                    : text.indexOf(needle, from, Qt::CaseInsensitive);
            return at < 0 ? Hit{} : Hit{index, at, needle.size()};
        }
        const QByteArrayView text = originalLine(start);
        qsizetype found = -1;
        if (backward) {
            for (qsizetype at = searcher.first(text.data(), 0, text.size()); at >= 0 && at < before;
                 at = searcher.first(text.data(), at + 1, text.size()))
                found = at;
        } else {
            found = searcher.first(text.data(), from, text.size());
        }
        if (found < 0)
            return {};
        return {index, charsOf(text.first(found)), charsOf(text.sliced(found, bytesNeedle.size()))};
    };
    // A character column of a line as a byte offset in what was read.
    const auto byteColumn = [&](qsizetype index, qsizetype chars) -> qsizetype {
        const qint64 start = entry(index);
        if (start < 0)
            return chars;
        const QByteArrayView text = originalLine(start);
        if (charsOf(text) == text.size())
            return qMin(chars, text.size());
        return QString::fromLocal8Bit(text).left(chars).toLocal8Bit().size();
    };

    if (backward) {
        // The line of the start, before the column; then the lines before, and round from the end.
        Hit hit = inLine(line, 0, byteColumn(line, column));
        for (qsizetype step = 1; hit.line < 0 && step <= lines; ++step) {
            const qsizetype index = (line - step + lines) % lines;
            hit = inLine(index, 0, std::numeric_limits<qsizetype>::max());
        }
        return hit;
    }

    // Forward: from the column on in the start line, then line after line
    // (round to the start), runs of lines as read searched at once.
    Hit hit = inLine(line, byteColumn(line, column), 0);
    if (hit.line >= 0)
        return hit;
    for (qsizetype step = 1; step <= lines;) {
        const qsizetype index = (line + step) % lines;
        const qint64 start = entry(index);
        if (start < 0) {
            hit = inLine(index, 0, 0);
            if (hit.line >= 0)
                return hit;
            ++step;
            continue;
        }
        // The run of lines in the order they were read, not past the round's end.
        const qsizetype stepsLeft = lines - step + 1;
        qsizetype last = index;
        while (last + 1 < lines && last + 1 - index < stepsLeft && entry(last + 1) > entry(last))
            ++last;
        const qsizetype runEnd = originalEnd(entry(last));
        qsizetype from = qsizetype(start);
        while (true) {
            const qsizetype at = searcher.first(data, from, runEnd);
            if (at < 0)
                break;
            // The line it lies in: the last whose start is at or before it.
            qsizetype lo = index;
            qsizetype hi = last;
            while (lo < hi) {
                const qsizetype middle = lo + (hi - lo + 1) / 2;
                if (entry(middle) <= at)
                    lo = middle;
                else
                    hi = middle - 1;
            }
            const qsizetype lineStart = qsizetype(entry(lo));
            // Inside that line, not across its end nor in lines an edit removed.
            if (at + bytesNeedle.size() <= originalEnd(lineStart)) {
                const QByteArrayView text = originalLine(lineStart);
                return {lo, charsOf(text.first(at - lineStart)),
                        charsOf(text.sliced(at - lineStart, bytesNeedle.size()))};
            }
            from = at + 1;
        }
        step += last - index + 1;
    }
    return {};
}
