// The text of Ostrim's fast view: a log kept as its bytes and where each
// line begins, with edited lines apart.
#include "LineBuffer.h"

#include <QTest>

class TestLineBuffer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesOfBytes_data();
    void linesOfBytes();
    void editsAndTheirUndo();
    void longLogKeptAsItsBytes();
};

void TestLineBuffer::linesOfBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QByteArray() << QStringList{QString()};
    QTest::newRow("CR LF, as Kalvo writes")
        << QByteArray("08.03.2024 14:05:09 1\r\n08.03.2024 14:05:10 2\r\n")
        << QStringList{QStringLiteral("08.03.2024 14:05:09 1"), QStringLiteral("08.03.2024 14:05:10 2")};
    QTest::newRow("last line without its end")
        << QByteArray("a\r\nb") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("bare line feeds and an empty line")
        << QByteArray("a\n\nb\n") << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    QTest::newRow("a CR inside a line stays")
        << QByteArray("a\rb\r\n") << QStringList{QStringLiteral("a\rb")};
    QTest::newRow("UTF-8") << QByteArray("Grüße\r\n") << QStringList{QStringLiteral("Grüße")};
}

void TestLineBuffer::linesOfBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    LineBuffer buffer;
    buffer.setBytes(bytes);
    QCOMPARE(buffer.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(buffer.line(i), lines.at(i));
    QCOMPARE(buffer.text(), lines.join(QLatin1Char('\n')));
}

void TestLineBuffer::editsAndTheirUndo() {
    LineBuffer buffer;
    buffer.setBytes("eins\r\nzwei\r\ndrei\r\n");
    // A line typed into, a line split, lines joined: each put back as it was.
    const LineBuffer::Entries typed = buffer.replace(1, 1, {QStringLiteral("zwei!")});
    QCOMPARE(buffer.text(), QStringLiteral("eins\nzwei!\ndrei"));
    const LineBuffer::Entries split = buffer.replace(0, 1, {QStringLiteral("ei"), QStringLiteral("ns")});
    QCOMPARE(buffer.size(), 4);
    QCOMPARE(buffer.text(), QStringLiteral("ei\nns\nzwei!\ndrei"));
    const LineBuffer::Entries joined = buffer.replace(2, 2, {QStringLiteral("zwei!drei")});
    QCOMPARE(buffer.text(), QStringLiteral("ei\nns\nzwei!drei"));
    buffer.replaceEntries(2, 1, joined);
    QCOMPARE(buffer.text(), QStringLiteral("ei\nns\nzwei!\ndrei"));
    buffer.replaceEntries(0, 2, split);
    buffer.replaceEntries(1, 1, typed);
    QCOMPARE(buffer.text(), QStringLiteral("eins\nzwei\ndrei"));
    // All of it replaced and back, as select-all and a key, then undo, do.
    const LineBuffer::Entries all = buffer.replace(0, buffer.size(), {QStringLiteral("x")});
    QCOMPARE(buffer.text(), QStringLiteral("x"));
    buffer.replaceEntries(0, 1, all);
    QCOMPARE(buffer.text(), QStringLiteral("eins\nzwei\ndrei"));
}

void TestLineBuffer::longLogKeptAsItsBytes() {
    // 2,000,000 lines: the bytes and 8 bytes a line, not a string each.
    QByteArray log;
    log.reserve(2000000 * 24);
    for (int i = 1; i <= 2000000; ++i)
        log += "08.03.2024 14:05:09 " + QByteArray::number(i % 1000) + "\r\n";
    const qsizetype logSize = log.size();
    LineBuffer buffer;
    buffer.setBytes(std::move(log));
    QCOMPARE(buffer.size(), 2000000);
    QCOMPARE(buffer.bytes().size(), logSize);
    QCOMPARE(buffer.line(1999999), QStringLiteral("08.03.2024 14:05:09 0"));
}

QTEST_GUILESS_MAIN(TestLineBuffer)
#include "tst_linebuffer.moc"
