#pragma once

#include <QByteArrayView>

// One piece of a date or time pattern in strftime's terms ("%d.%m.%Y",
// "%I:%M:%S %p", a locale's "%-d.%-m.%Y"): a character that stands as it is,
// or a field: its conversion letter with glibc's flags (%-d, %_m), width
// (%2d) and modifier (%Od, %Ey) before it.
struct DatePatternPiece {
    enum class Kind {
        Literal,    // `text` stands as it is (one byte)
        Field,      // a conversion
        Unfinished, // a "%", with flags perhaps, at the pattern's end
    };
    Kind kind = Kind::Literal;
    char conversion = 0;  // the field's letter: d e m Y y, H k I M S p, ...
    QByteArrayView flags; // of "-_0^#", as many as were written
    bool width = false;   // digits stood before the conversion
    char modifier = 0;    // 'E' or 'O', or none
    QByteArrayView text;  // the bytes the piece was written with

    bool isField() const { return kind == Kind::Field; }
    bool hasFlag(char flag) const {
        // By hand: a look into QByteArrayView is a call, and dates are read by
        // the thousand.
        for (const char written : flags) {
            if (written == flag)
                return true;
        }
        return false;
    }
    // A number written with as few digits as it needs (%-d).
    bool unpadded() const { return hasFlag('-'); }
    // A field without flags, width or modifier.
    bool plain() const { return flags.isEmpty() && !width && !modifier; }
};

// The one walk over such a pattern, for every reader and writer of dates:
//   for (DatePattern walk(format.date); walk.next(piece);) ...
// It allocates nothing: a listing of years walks a short pattern per day.
class DatePattern {
public:
    explicit DatePattern(QByteArrayView pattern)
        : m_pattern(pattern) {}

    // The next piece; false at the pattern's end.
    bool next(DatePatternPiece& piece) {
        if (m_at >= m_pattern.size())
            return false;
        const qsizetype begin = m_at;
        piece = DatePatternPiece{};
        if (m_pattern[m_at++] != '%') {
            piece.conversion = m_pattern[begin];
            piece.text = m_pattern.sliced(begin, 1);
            return true;
        }
        const qsizetype flagsBegin = m_at;
        while (m_at < m_pattern.size() && isFlag(m_pattern[m_at]))
            ++m_at;
        piece.flags = m_pattern.sliced(flagsBegin, m_at - flagsBegin);
        while (m_at < m_pattern.size() && m_pattern[m_at] >= '0' && m_pattern[m_at] <= '9') {
            piece.width = true;
            ++m_at;
        }
        if (m_at < m_pattern.size() && (m_pattern[m_at] == 'E' || m_pattern[m_at] == 'O'))
            piece.modifier = m_pattern[m_at++];
        if (m_at >= m_pattern.size()) {
            piece.kind = DatePatternPiece::Kind::Unfinished;
        } else {
            piece.kind = DatePatternPiece::Kind::Field;
            piece.conversion = m_pattern[m_at++];
        }
        piece.text = m_pattern.sliced(begin, m_at - begin);
        return true;
    }

private:
    static bool isFlag(char c) { return c == '-' || c == '_' || c == '0' || c == '^' || c == '#'; }

    QByteArrayView m_pattern;
    qsizetype m_at = 0;
};
