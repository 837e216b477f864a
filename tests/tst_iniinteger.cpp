#include "IniInteger.h"

#include <QTest>

class TestIniInteger : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void format_data();
    void format();
};

void TestIniInteger::parse_data() {
    // Every integer of ticket.ini reads so: the counter, the day counts, the
    // printer index ([Optionen] Drucker, which is -1 where it is no number).
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("isNumber");
    // Filler in the rows where isNumber is false; parse() does not compare it there.
    QTest::addColumn<int>("value");

    QTest::newRow("2") << QByteArray("2") << true << 2;
    QTest::newRow("-1") << QByteArray("-1") << true << -1;
    QTest::newRow("+7") << QByteArray("+7") << true << 7;
    QTest::newRow("leading zeros") << QByteArray("007") << true << 7;
    QTest::newRow("leading blanks") << QByteArray("  12") << true << 12;
    QTest::newRow("0x1") << QByteArray("0x1") << true << 1;
    QTest::newRow("0X1f") << QByteArray("0X1f") << true << 31;
    QTest::newRow("$1") << QByteArray("$1") << true << 1;
    QTest::newRow("x10") << QByteArray("x10") << true << 16;
    QTest::newRow("X10") << QByteArray("X10") << true << 16;
    // Hexadecimal digits give the 32-bit pattern, so $FFFFFFFF is -1 and $80000000 the smallest
    // number, while the decimal 2147483648 of the same bits is refused below.
    QTest::newRow("$FFFFFFFF") << QByteArray("$FFFFFFFF") << true << -1;
    QTest::newRow("$7FFFFFFF") << QByteArray("$7FFFFFFF") << true << 2147483647;
    QTest::newRow("$80000000") << QByteArray("$80000000") << true << int(0x80000000u);
    // Nine digits, but the value fits: its size decides, not the digit count.
    QTest::newRow("$000000001") << QByteArray("$000000001") << true << 1;
    QTest::newRow("max") << QByteArray("2147483647") << true << 2147483647;
    // Written as a difference because 2147483648 alone does not fit an int.
    QTest::newRow("min") << QByteArray("-2147483648") << true << int(-2147483647 - 1);
    QTest::newRow("too big") << QByteArray("2147483648") << false << 0;
    QTest::newRow("too small") << QByteArray("-2147483649") << false << 0;
    QTest::newRow("hex too big") << QByteArray("$100000000") << false << 0;
    QTest::newRow("empty") << QByteArray("") << false << 0;
    QTest::newRow("letters") << QByteArray("abc") << false << 0;
    QTest::newRow("2x") << QByteArray("2x") << false << 0;
    // Blanks are passed over in front but not behind.
    QTest::newRow("trailing blank") << QByteArray("2 ") << false << 0;
    QTest::newRow("0x alone") << QByteArray("0x") << false << 0;
    QTest::newRow("$ alone") << QByteArray("$") << false << 0;
    QTest::newRow("sign alone") << QByteArray("-") << false << 0;
    QTest::newRow("signed hex") << QByteArray("-$1") << false << 0;
    QTest::newRow("bad hex digit") << QByteArray("$1G") << false << 0;
    QTest::newRow("decimal point") << QByteArray("1.5") << false << 0;
}

void TestIniInteger::parse() {
    QFETCH(QByteArray, text);
    QFETCH(bool, isNumber);
    QFETCH(int, value);
    const std::optional<qint32> result = ParseIniInteger(text);
    QCOMPARE(result.has_value(), isNumber);
    // Reached when has_value() is as expected, since QCOMPARE returns on a mismatch.
    if (isNumber)
        QCOMPARE(*result, value);
}

void TestIniInteger::format_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("0") << 0 << QByteArray("0");
    QTest::newRow("105") << 105 << QByteArray("105");
    QTest::newRow("-1") << -1 << QByteArray("-1");
    QTest::newRow("no grouping") << 1234567 << QByteArray("1234567");
    QTest::newRow("min") << int(-2147483647 - 1) << QByteArray("-2147483648");
}

void TestIniInteger::format() {
    QFETCH(int, value);
    QFETCH(QByteArray, text);
    QCOMPARE(FormatIniInteger(value), text);
    QCOMPARE(*ParseIniInteger(text), value);
}

QTEST_GUILESS_MAIN(TestIniInteger)
#include "tst_iniinteger.moc"
