/*
 * Checks that TextLines gives back exactly the lines put into it: by count, as a list, joined with
 * line feeds and by index. Rows of data feed one round-trip test, and a second test fills a line
 * through the pointer that appendLine returns.
 */
#include "TextLines.h"

#include <QTest>

class TestTextLines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
    void appendLineWritesInPlace();
};

void TestTextLines::lines_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("none") << QStringList();
    // Joined, this row gives the same empty text as the row before; only the size, 1 against 0,
    // and the list tell the two apart.
    QTest::newRow("one empty line") << QStringList{QString()};
    QTest::newRow("empty lines around text")
        << QStringList{QString(), QString(), QStringLiteral("Ostrim"), QString(), QStringLiteral(" ")};
    QTest::newRow("umlauts") << QStringList{QStringLiteral("Nächste Nr"), QStringLiteral("ÄÖÜß")};
    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many.append(QString::number(i * 7919));
    QTest::newRow("many") << many;
}

void TestTextLines::lines() {
    QFETCH(QStringList, lines);
    TextLines text;
    for (const QString& line : std::as_const(lines))
        text.append(line);
    QCOMPARE(text.size(), lines.size());
    QCOMPARE(text.toStringList(), lines);
    QCOMPARE(text.text(), lines.join(QLatin1Char('\n')));
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(text.at(i), lines.at(i));
}

void TestTextLines::appendLineWritesInPlace() {
    TextLines text;
    text.reserve(1, 1); // smaller than what follows
    text.append(u"first");
    QChar* line = text.appendLine(3);
    // The caller fills all three characters before it appends again.
    line[0] = QLatin1Char('a');
    line[1] = QLatin1Char('b');
    line[2] = QLatin1Char('c');
    text.append(u"last");
    QCOMPARE(text.text(), QStringLiteral("first\nabc\nlast"));
    QCOMPARE(text.at(1), QStringLiteral("abc"));
}

QTEST_GUILESS_MAIN(TestTextLines)
#include "tst_textlines.moc"
