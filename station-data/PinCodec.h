#pragma once

#include <QString>

#include <array>
#include <functional>

// The [Option] license value: 80 characters, the PIN's four characters at
// four fixed hiding positions, every other position a random filler digit.
// It hides the PIN from a casual look at ticket.ini; it does not encrypt it.
namespace TPinCodec {

inline constexpr int ValueLength = 80;
// 1-based, PIN character k at HidingPositions[k - 1]; not the first or last
// position, so the value never reads as quoted.
inline constexpr std::array<int, 4> HidingPositions{7, 23, 41, 66};
inline constexpr int HighestHidingPosition = 66;
inline constexpr QStringView FillerDigits = u"0123456789";
inline constexpr int PinLength = 4;

// One filler digit per call, drawn from FillerDigits.
using DigitSource = std::function<QChar()>;

// Draws exactly 80 digits, then puts the PIN's first four characters at the
// hiding positions. The PIN must have at least four characters.
QString Encode(const QString& pin, const DigitSource& source);

// The four characters at the hiding positions; the value must reach the
// highest hiding position.
QString Decode(const QString& value);

// Why the PIN cannot be stored as it was typed, as the text to show; empty
// when it can. A line break or another control character anywhere would
// split or corrupt the license line; a stored character (one of the first
// four) must come back from ticket.ini, in the system's 8-bit encoding, as
// itself.
QString Unstorable(const QString& pin);

// A source seeded from the current time of day, as every PIN change takes.
DigitSource ClockSeededSource();

} // namespace TPinCodec
