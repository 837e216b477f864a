/*
 * Checks how TPinCodec hides a four-character PIN among filler in an 80-character value and gets
 * it back. Encode draws its filler from a function passed in, so most tests supply a fixed
 * sequence and can predict or compare the characters. The others use the clock-seeded source, one
 * of them with Clock set to chosen instants. Positions are counted from 1, so position p is at
 * index p - 1 of the value.
 */
#include "Clock.h"
#include "PinCodec.h"

#include <QSet>
#include <QTest>

namespace {
// Yields the digits of a fixed sequence, counting the draws.
struct SequenceSource {
    // Must not be empty, since the draw takes a remainder by its size.
    QString digits;
    int draws = 0;
    // The returned function captures this object by pointer, so the object must stay alive and in
    // place while Encode draws from it.
    TPinCodec::DigitSource source() {
        // Starts over at the end: with ten digits, the eleventh draw gives the first one again.
        return [this] { return digits.at(draws++ % digits.size()); };
    }
};
} // namespace

class TestPinCodec : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void constants();
    void knownSequence_data();
    void knownSequence();
    void roundTrip_data();
    void roundTrip();
    void onlyHidingPositionsCount();
    void freshFillerEveryChange();
    void fillerFromTheDigitSet();
};

void TestPinCodec::constants() {
    // A set drops duplicates, so a position listed twice would leave fewer than four entries and
    // two PIN characters would share one place.
    QSet<int> distinct;
    for (const int position : TPinCodec::HidingPositions) {
        QVERIFY(position >= 1 && position <= TPinCodec::ValueLength);
        distinct.insert(position);
    }
    QCOMPARE(distinct.size(), 4);
    QCOMPARE(*std::max_element(TPinCodec::HidingPositions.begin(), TPinCodec::HidingPositions.end()),
             TPinCodec::HighestHidingPosition);
}

void TestPinCodec::knownSequence_data() {
    QTest::addColumn<QString>("digits");
    QTest::newRow("0 to 9") << QStringLiteral("0123456789");
    QTest::newRow("all sevens") << QStringLiteral("7");
    QTest::newRow("irregular") << QStringLiteral("31415926535897932384626433832795028841971693993751");
}

void TestPinCodec::knownSequence() {
    QFETCH(QString, digits);
    SequenceSource sequence{digits};
    const QString value = TPinCodec::Encode(QStringLiteral("4711"), sequence.source());
    // Filler is drawn for the hiding positions too. That keeps draw p matched to position p, which
    // the expected value below relies on.
    QCOMPARE(sequence.draws, 80);
    QCOMPARE(value.size(), 80);
    const QString pin = QStringLiteral("4711");
    for (int position = 1; position <= 80; ++position) {
        const auto hiding =
            std::find(TPinCodec::HidingPositions.begin(), TPinCodec::HidingPositions.end(), position);
        // The order of HidingPositions is the order of the PIN: its third entry holds the third
        // character, 1. Elsewhere the filler stands: with the digits 0 to 9, position 12 has index
        // 11 % 10 = 1 and so holds 1.
        const QChar expected = hiding != TPinCodec::HidingPositions.end()
                                   ? pin.at(hiding - TPinCodec::HidingPositions.begin())
                                   : digits.at((position - 1) % digits.size());
        QCOMPARE(value.at(position - 1), expected);
    }
    QCOMPARE(TPinCodec::Decode(value), pin);
}

void TestPinCodec::roundTrip_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<QString>("stored");
    QTest::newRow("four digits") << QStringLiteral("1234") << QStringLiteral("1234");
    QTest::newRow("zeros") << QStringLiteral("0000") << QStringLiteral("0000");
    // Only the first four characters are kept; 5 and 6 are dropped without an error.
    QTest::newRow("more than four") << QStringLiteral("123456") << QStringLiteral("1234");
    QTest::newRow("letters") << QStringLiteral("aB3x") << QStringLiteral("aB3x");
    // The PIN is counted in characters, not UTF-8 bytes, so an umlaut takes one position.
    QTest::newRow("umlaut") << QStringLiteral("ä1ö2") << QStringLiteral("ä1ö2");
}

void TestPinCodec::roundTrip() {
    QFETCH(QString, entered);
    QFETCH(QString, stored);
    SequenceSource sequence{QStringLiteral("5")};
    QCOMPARE(TPinCodec::Decode(TPinCodec::Encode(entered, sequence.source())), stored);
}

void TestPinCodec::onlyHidingPositionsCount() {
    SequenceSource zeros{QStringLiteral("0")};
    SequenceSource nines{QStringLiteral("9")};
    const QString a = TPinCodec::Encode(QStringLiteral("2468"), zeros.source());
    const QString b = TPinCodec::Encode(QStringLiteral("2468"), nines.source());
    // The same PIN with different filler gives different values, so the equal decoding below does
    // not come from equal input.
    QVERIFY(a != b);
    QCOMPARE(TPinCodec::Decode(a), TPinCodec::Decode(b));
    // Longer than the highest hiding position is enough; the rest is not looked at.
    QCOMPARE(TPinCodec::Decode(a.left(TPinCodec::HighestHidingPosition)), QStringLiteral("2468"));
    QCOMPARE(TPinCodec::Decode(a + QStringLiteral("junk")), QStringLiteral("2468"));
}

void TestPinCodec::freshFillerEveryChange() {
    // The two instants are one millisecond apart, the smallest step of QDateTime, and that must be
    // enough to change the filler.
    Clock::setSource([] { return QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9, 100)); });
    const QString first = TPinCodec::Encode(QStringLiteral("1357"), TPinCodec::ClockSeededSource());
    Clock::setSource([] { return QDateTime(QDate(2024, 3, 8), QTime(14, 5, 9, 101)); });
    const QString second = TPinCodec::Encode(QStringLiteral("1357"), TPinCodec::ClockSeededSource());
    // Reset before the checks, because a failing check returns from the function at once and would
    // leave the fixed time in place for later tests.
    Clock::resetSource();
    QVERIFY(first != second);
    QCOMPARE(TPinCodec::Decode(first), QStringLiteral("1357"));
    QCOMPARE(TPinCodec::Decode(second), QStringLiteral("1357"));
}

void TestPinCodec::fillerFromTheDigitSet() {
    const QString value = TPinCodec::Encode(QStringLiteral("abcd"), TPinCodec::ClockSeededSource());
    for (int position = 1; position <= 80; ++position) {
        // Hiding positions are left out because they hold the letters of the PIN, not filler.
        if (std::find(TPinCodec::HidingPositions.begin(), TPinCodec::HidingPositions.end(), position) ==
            TPinCodec::HidingPositions.end())
            QVERIFY(TPinCodec::FillerDigits.contains(value.at(position - 1)));
    }
}

QTEST_GUILESS_MAIN(TestPinCodec)
#include "tst_pincodec.moc"
