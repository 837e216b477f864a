/*
 * Hides a PIN among filler digits and reads it back. Encode and Decode share HidingPositions, so
 * changing that table makes values already stored decode to something else. Neither checks
 * lengths: callers must pass a PIN or value that is long enough.
 */
#include "PinCodec.h"

#include "Clock.h"

#include <memory>
#include <random>

QString TPinCodec::Encode(const QString& pin, const DigitSource& source) {
    QString value;
    value.reserve(ValueLength);
    for (int position = 1; position <= ValueLength; ++position)
        value += source();
    // Positions count from 1 and string indexes from 0: the first PIN character replaces the
    // filler at index 6.
    for (int k = 0; k < PinLength; ++k)
        value[HidingPositions[size_t(k)] - 1] = pin.at(k);
    return value;
}

QString TPinCodec::Decode(const QString& value) {
    QString pin;
    for (const int position : HidingPositions)
        pin += value.at(position - 1);
    return pin;
}

TPinCodec::DigitSource TPinCodec::ClockSeededSource() {
    const auto seed = std::uint32_t(Clock::now().time().msecsSinceStartOfDay());
    // Copies of a std::function copy its captures; through the shared pointers they continue one
    // sequence instead of each repeating it.
    auto generator = std::make_shared<std::mt19937>(seed);
    auto pick = std::make_shared<std::uniform_int_distribution<int>>(0, int(FillerDigits.size()) - 1);
    return [generator, pick] { return FillerDigits[(*pick)(*generator)]; };
}

QString TPinCodec::Unstorable(const QString& pin) {
    for (const QChar c : pin) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return QStringLiteral("Die PIN darf keine Zeilenumbrüche oder Steuerzeichen enthalten; "
                                  "sie wurde nicht geändert");
    }
    // Encode drops everything after the fourth character, so only these must survive the 8-bit
    // round trip.
    for (qsizetype k = 0; k < qMin(pin.size(), qsizetype(PinLength)); ++k) {
        const QChar c = pin.at(k);
        const QString alone(c);
        if (c.isSurrogate() || QString::fromLocal8Bit(alone.toLocal8Bit()) != alone)
            return QStringLiteral("Die PIN enthält Zeichen, die ticket.ini nicht speichern kann; "
                                  "sie wurde nicht geändert");
    }
    return {};
}
