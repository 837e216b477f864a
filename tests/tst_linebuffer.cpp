// The text of Ostrim's fast view: a log kept as its bytes and where each
// line begins, with edited lines apart.
#include "LineBuffer.h"

#include <QRandomGenerator>
#include <QTest>

// Feeds small logs, a two-million-line log and a random one into a LineBuffer and compares its
// lines, edits and search hits with known answers. Each test builds its own buffer, so the order
// of the tests does not matter. The two _data methods fill tables whose rows the test of the same
// name fetches one at a time. Edits are checked through the entries that replace() hands back,
// which replaceEntries() takes to undo them. The last test keeps a second copy of the text as a
// plain list of strings, and both copies must go through the same edits before they are searched.
class TestLineBuffer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesOfBytes_data();
    void linesOfBytes();
    void editsAndTheirUndo();
    void longLogKeptAsItsBytes();
    void find_data();
    void find();
    void findAgainstAPlainSearch();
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
    // The text is joined with bare line feeds and has none after the last line, whatever ends the
    // bytes had.
    QCOMPARE(buffer.text(), lines.join(QLatin1Char('\n')));
}

// replace(first, count, lines) returns the entries it took out, and replaceEntries(first, count,
// entries) puts them back. Its count is the number of lines standing there now, not the number
// coming back. The undo steps run in the reverse order of the edits, because each position holds
// only for the text as it was right after its edit.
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
    // The single line "x" makes room for the three entries taken out, which still carry their text
    // after the whole buffer was replaced.
    buffer.replaceEntries(0, 1, all);
    QCOMPARE(buffer.text(), QStringLiteral("eins\nzwei\ndrei"));
}

void TestLineBuffer::longLogKeptAsItsBytes() {
    // 2,000,000 lines: the bytes and 8 bytes a line, not a string each.
    QByteArray log;
    log.reserve(2000000 * 24);
    for (int i = 1; i <= 2000000; ++i)
        log += "08.03.2024 14:05:09 " + QByteArray::number(i % 1000) + "\r\n";
    // Taken before the log is moved into the buffer, since the moved-from array can't be relied on
    // for its size.
    const qsizetype logSize = log.size();
    LineBuffer buffer;
    buffer.setBytes(std::move(log));
    QCOMPARE(buffer.size(), 2000000);
    // The bytes come back at their full length, CR LF included, although line() gives the text
    // without its end.
    QCOMPARE(buffer.bytes().size(), logSize);
    // Lines count from 0 and the numbers from 1: index 1999999 holds number 2000000, and 2000000 %
    // 1000 is 0.
    QCOMPARE(buffer.line(1999999), QStringLiteral("08.03.2024 14:05:09 0"));
}

// A forward search takes a hit that begins at the start column or after it, a backward one only a
// hit that begins before it. Both go round the ends of the text and come back to the line they
// started in. In the log below the running number begins at column 20, after ten characters of
// date, a space, eight of time and another space.
void TestLineBuffer::find_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("edit"); // "line:text": that line replaced first; empty: none
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<QList<int>>("hit"); // line, column, length; empty: nowhere
    const QByteArray log = "08.03.2024 14:05:09 346\r\n08.03.2024 14:06:10 347\r\n"
                           "08.03.2024 14:07:11 348\r\n09.03.2024 10:00:00 1\r\n";
    QTest::newRow("forward from the start") << log << ""
                                            << "347" << 0 << 0 << false << QList<int>{1, 20, 3};
    QTest::newRow("from the hit's column on: the same hit")
        << log << ""
        << "347" << 1 << 20 << false << QList<int>{1, 20, 3};
    QTest::newRow("past it: round the end to it again") << log << ""
                                                        << "347" << 1 << 21 << false << QList<int>{1, 20, 3};
    QTest::newRow("the next of several") << log << ""
                                         << "08.03" << 1 << 1 << false << QList<int>{2, 0, 5};
    QTest::newRow("backward: the last before") << log << ""
                                               << "08.03" << 2 << 0 << true << QList<int>{1, 0, 5};
    QTest::newRow("backward round the start") << log << ""
                                              << "09.03" << 0 << 0 << true << QList<int>{3, 0, 5};
    QTest::newRow("nowhere") << log << ""
                             << "999" << 0 << 0 << false << QList<int>{};
    QTest::newRow("nowhere, backward") << log << ""
                                       << "999" << 2 << 3 << true << QList<int>{};
    QTest::newRow("not across a line end") << log << ""
                                           << "346\n08" << 0 << 0 << false << QList<int>{};
    QTest::newRow("letters without regard to case") << QByteArray("Eins\nzwei DREI\n") << ""
                                                    << "drei" << 0 << 0 << false << QList<int>{1, 5, 4};
    // "geändert" has eight characters and a space follows, so the number is at column 9. Counted
    // in UTF-8 bytes it would be 10.
    QTest::newRow("an edited line") << log << "2:geändert 347"
                                    << "347" << 2 << 0 << false << QList<int>{2, 9, 3};
    QTest::newRow("not in a line an edit replaced") << log << "1:ohne"
                                                    << "347" << 0 << 0 << false << QList<int>{};
    QTest::newRow("columns in characters after an umlaut") << QByteArray("Müller 347\n") << ""
                                                           << "347" << 0 << 0 << false << QList<int>{0, 7, 3};
}

void TestLineBuffer::find() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, edit);
    QFETCH(QString, needle);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(bool, backward);
    QFETCH(QList<int>, hit);
    LineBuffer buffer;
    buffer.setBytes(bytes);
    // The part before the first colon is the line number and the rest, further colons included, is
    // its new text.
    if (!edit.isEmpty())
        buffer.replace(edit.section(QLatin1Char(':'), 0, 0).toInt(), 1, {edit.section(QLatin1Char(':'), 1)});
    const LineBuffer::Hit found = buffer.find(needle, line, column, backward);
    // A search without a hit answers line -1, and column and length are not looked at then.
    if (hit.isEmpty()) {
        QCOMPARE(found.line, -1);
        return;
    }
    QCOMPARE((QList<int>{int(found.line), int(found.column), int(found.length)}), hit);
    // The hit must also fit the text that line() returns, so that a view can mark it by these
    // columns. Both sides are lowered because the search ignores case.
    QCOMPARE(buffer.line(found.line).mid(found.column, found.length).toLower(), needle.toLower());
}

void TestLineBuffer::findAgainstAPlainSearch() {
    // A log with edits here and there, searched from random places both ways,
    // against a search of each line's text in turn. The seed is printed.
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);
    QByteArray log;
    for (int i = 0; i < 3000; ++i)
        log += "0" + QByteArray::number(1 + random.bounded(9)) + ".03.2024 1" +
               QByteArray::number(random.bounded(10)) + ":05:09 " + QByteArray::number(random.bounded(400)) +
               "\r\n";
    LineBuffer buffer;
    buffer.setBytes(log);
    // The plain copy is read from the buffer before the edits, and from here on each edit is made
    // to both.
    QStringList lines;
    for (qsizetype i = 0; i < buffer.size(); ++i)
        lines.append(buffer.line(i));
    for (int edit = 0; edit < 40; ++edit) {
        // At most two lines are taken out, and the position stays at least four below the line
        // count, so the range never runs past the end.
        const qsizetype at = random.bounded(int(lines.size()) - 3);
        // 0 inserts the new line, 1 replaces a line with it and 2 puts it in place of two, so the
        // number of lines grows, stays or shrinks.
        const qsizetype count = random.bounded(3);
        const QStringList with{QStringLiteral("neu %1").arg(random.bounded(400))};
        buffer.replace(at, count, with);
        lines.erase(lines.begin() + at, lines.begin() + at + count);
        lines.insert(at, with.front());
    }
    // The reference search, written for plainness and not for speed. It returns line, column and
    // length, or an empty list for no hit. It minds case, which makes no difference here because
    // the needles are digits.
    const auto plain = [&](const QString& needle, qsizetype line, qsizetype column, bool backward) {
        const qsizetype n = lines.size();
        if (backward) {
            // Starting at column - 1 leaves out a hit at the column itself. Column 0 is handled
            // apart, since lastIndexOf() takes -1 as the last position and would search the whole
            // line.
            const qsizetype at = column > 0 ? lines[line].lastIndexOf(needle, column - 1) : -1;
            if (at >= 0)
                return QList<int>{int(line), int(at), int(needle.size())};
            // The last step, n, is the starting line again, now searched whole, which finds a hit
            // at or after the start column. Adding n keeps the index from going negative.
            for (qsizetype step = 1; step <= n; ++step) {
                const qsizetype index = (line - step + n) % n;
                const qsizetype found = lines[index].lastIndexOf(needle);
                if (found >= 0)
                    return QList<int>{int(index), int(found), int(needle.size())};
            }
            return QList<int>{};
        }
        const qsizetype at = lines[line].indexOf(needle, column);
        if (at >= 0)
            return QList<int>{int(line), int(at), int(needle.size())};
        // Runs up to n as well, so the part of the starting line before the column is searched
        // last.
        for (qsizetype step = 1; step <= n; ++step) {
            const qsizetype index = (line + step) % n;
            const qsizetype found = lines[index].indexOf(needle);
            if (found >= 0)
                return QList<int>{int(index), int(found), int(needle.size())};
        }
        return QList<int>{};
    };
    for (int search = 0; search < 300; ++search) {
        // Numbers in the log end at 399, so needles from 400 to 499 are found nowhere, while short
        // ones such as "20" are in the dates of many lines.
        const QString needle = QString::number(random.bounded(500));
        const qsizetype line = random.bounded(int(lines.size()));
        // The column may equal the line's length, the place after its last character.
        const qsizetype column = random.bounded(int(lines[line].size()) + 1);
        const bool backward = random.bounded(2) == 1;
        const LineBuffer::Hit hit = buffer.find(needle, line, column, backward);
        const QList<int> found =
            hit.line < 0 ? QList<int>{} : QList<int>{int(hit.line), int(hit.column), int(hit.length)};
        QVERIFY2(found == plain(needle, line, column, backward),
                 qPrintable(QStringLiteral("\"%1\" from %2:%3%4, seed %5")
                                .arg(needle)
                                .arg(line)
                                .arg(column)
                                .arg(backward ? QStringLiteral(" backward") : QString())
                                .arg(seed)));
    }
}

QTEST_GUILESS_MAIN(TestLineBuffer)
#include "tst_linebuffer.moc"
