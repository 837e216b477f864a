/*
 * Checks reading and writing of ini text held in memory: value() looks a key up, and withValue()
 * returns the whole text with one entry set. Line ends are spelled out in the tables because they
 * are part of what is checked. Both directions follow the same lookup: names match without regard
 * to case, and the first of duplicate sections counts. Writing must leave the other lines byte for
 * byte as they were, and write() closes the circle by reading its own result back.
 */
#include "IniDocument.h"

#include <QTest>

class TestIniDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void longValueIsCut();
    void readsInAnyOrder_data();
    void readsInAnyOrder();
    void write_data();
    void write();
};

// The found column keeps a missing key apart from one with an empty value, as the value column is
// empty for both.
void TestIniDocument::read_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("value");

    const QByteArray ticket = "[Ticket]\r\nTag=08.03.2024\r\nNr=3\r\n[08.03.2024]\r\nNr=3\r\n";
    QTest::newRow("plain") << ticket << QByteArray("Ticket") << QByteArray("Nr") << true << QByteArray("3");
    QTest::newRow("day section") << ticket << QByteArray("08.03.2024") << QByteArray("Nr") << true
                                 << QByteArray("3");
    QTest::newRow("empty file") << QByteArray() << QByteArray("Ticket") << QByteArray("Nr") << false
                                << QByteArray();
    QTest::newRow("missing section") << ticket << QByteArray("Optionen") << QByteArray("Drucker") << false
                                     << QByteArray();
    QTest::newRow("missing key") << ticket << QByteArray("Ticket") << QByteArray("Drucker") << false
                                 << QByteArray();
    QTest::newRow("section case") << QByteArray("[ticket]\r\nTAG=x\r\n") << QByteArray("Ticket")
                                  << QByteArray("Tag") << true << QByteArray("x");
    // The other way round from the row above: here the capital is in the file and the small letter
    // in the question.
    QTest::newRow("Option read as option")
        << QByteArray("[Option]\r\nlicense=123\r\n") << QByteArray("option") << QByteArray("license") << true
        << QByteArray("123");
    // Blanks and tabs go on both sides of the key and of the value, so this line reads as Drucker
    // and 2.
    QTest::newRow("blanks around =") << QByteArray("[Optionen]\r\n  Drucker \t=  2  \r\n")
                                     << QByteArray("Optionen") << QByteArray("Drucker") << true
                                     << QByteArray("2");
    QTest::newRow("empty value") << QByteArray("[a]\r\nk=\r\n") << QByteArray("a") << QByteArray("k") << true
                                 << QByteArray();
    // Only the first = divides the line; the rest belongs to the value.
    QTest::newRow("value keeps inner =")
        << QByteArray("[a]\r\nk=x=y\r\n") << QByteArray("a") << QByteArray("k") << true << QByteArray("x=y");
    QTest::newRow("last line without end")
        << QByteArray("[a]\r\nk=v") << QByteArray("a") << QByteArray("k") << true << QByteArray("v");
    QTest::newRow("bare LF") << QByteArray("[a]\nk=v\n") << QByteArray("a") << QByteArray("k") << true
                             << QByteArray("v");
    QTest::newRow("blank lines") << QByteArray("\r\n[a]\r\n\r\n\r\nk=v\r\n\r\n") << QByteArray("a")
                                 << QByteArray("k") << true << QByteArray("v");
    // Asks for the name with its semicolon, so a reader that took the comment for an ordinary
    // entry would find 1.
    QTest::newRow("comment is no key")
        << QByteArray("[a]\r\n;k=1\r\n") << QByteArray("a") << QByteArray(";k") << false << QByteArray();
    QTest::newRow("comment skipped") << QByteArray("[a]\r\n; note\r\nk=1\r\n") << QByteArray("a")
                                     << QByteArray("k") << true << QByteArray("1");
    // [A] repeats [a] because case does not count, even with [b] in between, so the answer is 1
    // and not 2.
    QTest::newRow("duplicate section: first")
        << QByteArray("[a]\r\nk=1\r\n[b]\r\n[A]\r\nk=2\r\nj=3\r\n") << QByteArray("a") << QByteArray("k")
        << true << QByteArray("1");
    // Duplicate sections are not merged: j stands only under the second header and stays out of
    // reach.
    QTest::newRow("duplicate section: later keys unseen")
        << QByteArray("[a]\r\nk=1\r\n[A]\r\nj=3\r\n") << QByteArray("a") << QByteArray("j") << false
        << QByteArray();
    QTest::newRow("duplicate key: first") << QByteArray("[a]\r\nk=1\r\nK=2\r\n") << QByteArray("a")
                                          << QByteArray("k") << true << QByteArray("1");
    // Lines above the first header belong to no section and must not fall to the one that follows.
    QTest::newRow("key before any section")
        << QByteArray("k=0\r\n[a]\r\nj=1\r\n") << QByteArray("a") << QByteArray("k") << false << QByteArray();
    QTest::newRow("double quotes removed") << QByteArray("[a]\r\nk=\"x y\"\r\n") << QByteArray("a")
                                           << QByteArray("k") << true << QByteArray("x y");
    QTest::newRow("single quotes removed")
        << QByteArray("[a]\r\nk='x'\r\n") << QByteArray("a") << QByteArray("k") << true << QByteArray("x");
    // Quotes are removed only as a pair; a single one is part of the value.
    QTest::newRow("unmatched quote kept")
        << QByteArray("[a]\r\nk=\"x\r\n") << QByteArray("a") << QByteArray("k") << true << QByteArray("\"x");
    // These bytes are not valid UTF-8. They must come back unchanged, so the text may not be
    // decoded on the way.
    QTest::newRow("8-bit bytes") << QByteArray("[a]\r\nk=\xe4\xf6\xfc\xff\r\n") << QByteArray("a")
                                 << QByteArray("k") << true << QByteArray("\xe4\xf6\xfc\xff");
    QTest::newRow("header with blanks") << QByteArray("  [ a ]  \r\nk=1\r\n") << QByteArray("a")
                                        << QByteArray("k") << true << QByteArray("1");
    // Left in place, the three bytes would stand before the bracket and hide the first header.
    QTest::newRow("BOM skipped") << QByteArray("\xEF\xBB\xBF[a]\r\nk=1\r\n") << QByteArray("a")
                                 << QByteArray("k") << true << QByteArray("1");
    QTest::newRow("line without =") << QByteArray("[a]\r\njunk\r\nk=1\r\n") << QByteArray("a")
                                    << QByteArray("junk") << false << QByteArray();
}

void TestIniDocument::read() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(bool, found);
    QFETCH(QByteArray, value);

    const std::optional<QByteArray> result = IniDocument(content).value(section, key);
    QCOMPARE(result.has_value(), found);
    // Reading an empty optional is undefined, so the value is compared only where one is expected.
    if (found)
        QCOMPARE(*result, value);
}

void TestIniDocument::longValueIsCut() {
    const QByteArray longValue(3000, 'a');
    const auto result = IniDocument("[a]\r\nk=" + longValue + "\r\n").value("a", "k");
    QVERIFY(result);
    // A value is cut to its first 2047 bytes; of the 3000 here the last 953 are dropped.
    QCOMPARE(result->size(), 2047);
    QCOMPARE(*result, longValue.left(2047));
    // The longest value that is still returned whole, to catch a limit that is off by one.
    const QByteArray exact(2047, 'b');
    QCOMPARE(*IniDocument("[a]\r\nk=" + exact + "\r\n").value("a", "k"), exact);
}

// Each row is a run of reads from one document, with an empty text where nothing is to be found.
void TestIniDocument::readsInAnyOrder_data() {
    QTest::addColumn<QByteArrayList>("sections");
    QTest::addColumn<QByteArrayList>("values");
    // Reads that follow the file's order take another way than the others.
    QTest::newRow("file order") << QByteArrayList{"a", "b", "c", "d"} << QByteArrayList{"1", "2", "3", "4"};
    QTest::newRow("backwards") << QByteArrayList{"d", "c", "b", "a"} << QByteArrayList{"4", "3", "2", "1"};
    // The document holds b twice, with 2 and with 9. After c the next header in the file is the
    // second b, but the first one must still win, so 2 is expected and not 9. The read of d then
    // has to work from there.
    QTest::newRow("the later b follows c") << QByteArrayList{"c", "b", "d"} << QByteArrayList{"3", "2", "4"};
    // No section is called x. A failed lookup must not spoil the reads after it.
    QTest::newRow("after a miss") << QByteArrayList{"a", "x", "b", "x", "c"}
                                  << QByteArrayList{"1", "", "2", "", "3"};
    QTest::newRow("the same twice") << QByteArrayList{"b", "b", "c", "c"}
                                    << QByteArrayList{"2", "2", "3", "3"};
    QTest::newRow("other case") << QByteArrayList{"A", "B", "C"} << QByteArrayList{"1", "2", "3"};
    // e is the last header and has no lines below it, so the lookup runs into the end of the text;
    // a then needs a return to the start.
    QTest::newRow("empty section") << QByteArrayList{"d", "e", "a"} << QByteArrayList{"4", "", "1"};
}

void TestIniDocument::readsInAnyOrder() {
    QFETCH(QByteArrayList, sections);
    QFETCH(QByteArrayList, values);
    // One document serves all reads of a row. With a new one for each read, the order could have
    // no effect and the test would show nothing.
    const IniDocument document(
        "[a]\r\nNr=1\r\n[b]\r\nNr=2\r\n[c]\r\nNr=3\r\n[b]\r\nNr=9\r\n[d]\r\n; x\r\nNr=4\r\n[e]\r\n");
    // value_or turns a miss into an empty text. That is clear enough here, since each Nr in the
    // document has a value.
    for (qsizetype i = 0; i < sections.size(); ++i)
        QCOMPARE(document.value(sections[i], "Nr").value_or(QByteArray()), values[i]);
}

void TestIniDocument::write_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << QByteArray() << QByteArray("Ticket") << QByteArray("Tag")
                              << QByteArray("08.03.2024") << QByteArray("[Ticket]\r\nTag=08.03.2024\r\n");
    // The new key goes right below Tag, before the blank line that sets off the next section.
    QTest::newRow("new key after last entry")
        << QByteArray("[Ticket]\r\nTag=x\r\n\r\n[b]\r\nk=1\r\n") << QByteArray("Ticket") << QByteArray("Nr")
        << QByteArray("3") << QByteArray("[Ticket]\r\nTag=x\r\nNr=3\r\n\r\n[b]\r\nk=1\r\n");
    // The matching line is written anew: indent and blanks go, and the key takes the caller's
    // spelling, TAG. The header keeps its own, [Ticket], and the lines ending in a bare LF stay as
    // they are.
    QTest::newRow("replace keeps other lines")
        << QByteArray("; head\r\n[Ticket]\r\n  Tag = old \r\nNr=2\r\n[x]\nweird line\n")
        << QByteArray("ticket") << QByteArray("TAG") << QByteArray("new")
        << QByteArray("; head\r\n[Ticket]\r\nTAG=new\r\nNr=2\r\n[x]\nweird line\n");
    // A replaced line keeps its own ending, whereas the lines added in the other rows end in CR
    // LF.
    QTest::newRow("replace keeps LF ending")
        << QByteArray("[a]\nk=1\nj=2\n") << QByteArray("a") << QByteArray("k") << QByteArray("5")
        << QByteArray("[a]\nk=5\nj=2\n");
    QTest::newRow("new section at end")
        << QByteArray("[a]\r\nk=1\r\n") << QByteArray("Option") << QByteArray("license") << QByteArray("42")
        << QByteArray("[a]\r\nk=1\r\n[Option]\r\nlicense=42\r\n");
    // The open last line is ended first; otherwise the header would be glued to it as k=1[b].
    QTest::newRow("new section after unended line")
        << QByteArray("[a]\r\nk=1") << QByteArray("b") << QByteArray("j") << QByteArray("2")
        << QByteArray("[a]\r\nk=1\r\n[b]\r\nj=2\r\n");
    QTest::newRow("new key after unended line")
        << QByteArray("[a]\r\nk=1") << QByteArray("a") << QByteArray("j") << QByteArray("2")
        << QByteArray("[a]\r\nk=1\r\nj=2\r\n");
    // With no entry to follow, the key goes directly under its header. Further down it would
    // belong to [b].
    QTest::newRow("new key into empty section")
        << QByteArray("[a]\r\n[b]\r\n") << QByteArray("a") << QByteArray("k") << QByteArray("1")
        << QByteArray("[a]\r\nk=1\r\n[b]\r\n");
    // Writes hit the same section that reads use, so a value written is the value read; the 2
    // under [A] stays.
    QTest::newRow("first of duplicate sections")
        << QByteArray("[a]\r\nk=1\r\n[A]\r\nk=2\r\n") << QByteArray("a") << QByteArray("k") << QByteArray("9")
        << QByteArray("[a]\r\nk=9\r\n[A]\r\nk=2\r\n");
    QTest::newRow("8-bit bytes kept")
        << QByteArray("[\xe4]\r\nk=\xf6\r\n[a]\r\nk=1\r\n") << QByteArray("a") << QByteArray("k")
        << QByteArray("2") << QByteArray("[\xe4]\r\nk=\xf6\r\n[a]\r\nk=2\r\n");
    // An empty value empties the entry but does not remove the line.
    QTest::newRow("empty value") << QByteArray("[a]\r\nk=1\r\n") << QByteArray("a") << QByteArray("k")
                                 << QByteArray() << QByteArray("[a]\r\nk=\r\n");
}

void TestIniDocument::write() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);

    const QByteArray written = IniDocument(before).withValue(section, key, value);
    QCOMPARE(written, after);
    // This holds because the table's values have no outer blanks or quotes and are far shorter
    // than 2047 bytes; value() would strip or cut such parts, and the texts would differ.
    QCOMPARE(*IniDocument(written).value(section, key), value);
}

QTEST_GUILESS_MAIN(TestIniDocument)
#include "tst_inidocument.moc"
