// Seeded random documents against the INI reader and writer: nothing crashes,
// a written value reads back, a write touches no line but its own, and many
// reads of one document answer as a first read would.
#include "IniDocument.h"
#include "IniInteger.h"

#include <QTest>

#include <random>

namespace {
// Bytes that mean something in an INI file, with a few letters, digits and number signs. The line
// end stands in it twice, so that random text breaks into several short lines. The second part is
// given its length of 3 because its last byte is zero, where a plain literal would end.
const QByteArray alphabet = QByteArray("[]=;\"' \t\r\n\r\nabkKNrTag0129$x-+") + QByteArray("\xe4\xff\x00", 3);

QByteArray randomText(std::mt19937& random, int maxLength) {
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<int> pick(0, int(alphabet.size()) - 1);
    QByteArray text;
    for (int i = length(random); i > 0; --i)
        text += alphabet[pick(random)];
    return text;
}

// A name the writer can store and the reader find again.
QByteArray randomName(std::mt19937& random) {
    // No blank, quote, bracket, equals sign or line end, as these could be trimmed or taken for
    // syntax and the text would then not read back as it was written. The length starts at 1, so a
    // name is not empty.
    static const QByteArray letters("abcKNRT0123.");
    std::uniform_int_distribution<int> length(1, 4);
    std::uniform_int_distribution<int> pick(0, int(letters.size()) - 1);
    QByteArray name;
    for (int i = length(random); i > 0; --i)
        name += letters[pick(random)];
    return name;
}
} // namespace

class TestIniFuzz : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void randomDocuments();
    void readsInRandomOrder();
    void batchWriteEqualsSingleWrites();
};

void TestIniFuzz::randomDocuments() {
    const unsigned seed = 20261216;
    std::mt19937 random(seed);
    for (int round = 0; round < 20000; ++round) {
        const QByteArray before = randomText(random, 120);
        const IniDocument document(before);
        // Reads of arbitrary names must not crash.
        const auto anyValue = document.value(randomText(random, 5), randomText(random, 5));
        if (anyValue)
            ParseIniInteger(*anyValue);

        const QByteArray section = randomName(random);
        const QByteArray key = randomName(random);
        const QByteArray value = randomName(random);
        const QByteArray after = document.withValue(section, key, value);

        // Read through a new document made from the written bytes, so that the bytes themselves
        // are tested and not something the writing object remembers.
        const auto readBack = IniDocument(after).value(section, key);
        if (!readBack || *readBack != value)
            QFAIL(qPrintable(QStringLiteral("seed %1 round %2: value not read back from %3")
                                 .arg(seed)
                                 .arg(round)
                                 .arg(QString::fromLatin1(after.toPercentEncoding()))));

        // The bytes of the original that the write replaced lie within one line.
        qsizetype prefix = 0;
        const qsizetype shorter = std::min(before.size(), after.size());
        while (prefix < shorter && before[prefix] == after[prefix])
            ++prefix;
        // The suffix may not run into the prefix. With "x\r\n" before and "x\r\nx\r\n" after, the
        // prefix takes 3 bytes and the suffix gets none; without the limit it would count the same
        // 3 bytes again and the replaced length would be -3.
        qsizetype suffix = 0;
        while (suffix < shorter - prefix &&
               before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
            ++suffix;
        // Empty when the write did nothing but insert, so new lines are no failure. Changing "a=1"
        // to "a=2" leaves "1" here.
        const QByteArray replaced = before.mid(prefix, before.size() - suffix - prefix);
        if (replaced.contains('\n'))
            QFAIL(qPrintable(QStringLiteral("seed %1 round %2: write changed more than one line of %3")
                                 .arg(seed)
                                 .arg(round)
                                 .arg(QString::fromLatin1(before.toPercentEncoding()))));
    }
}

// One document answers 40 reads while a new one is made for each comparison, so anything the first
// keeps from earlier reads shows when it leads to another answer.
void TestIniFuzz::readsInRandomOrder() {
    // Few names, so that sections repeat, in other case and with blanks.
    static const QByteArrayList names{"a", "A", " a", "b", "c", "dd", "Nr"};
    const unsigned seed = 1216;
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> pickName(0, int(names.size()) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int round = 0; round < 2000; ++round) {
        QByteArrayList order; // the section names in file order
        QByteArray content;
        // The draw is divided by 5, which gives 0 to 19 sections; a file without sections occurs
        // too.
        for (int i = 0, sections = percent(random) / 5; i < sections; ++i) {
            order.append(names[pickName(random)]);
            content += '[' + order.last() + "]\r\n";
            // The value is the section's index in the file, so a wrong answer tells which of
            // several equal names was read. About one section in five gets no such line.
            if (percent(random) < 80)
                content += "Nr=" + QByteArray::number(i) + "\r\n";
            if (percent(random) < 20)
                content += randomText(random, 8) + "\r\n";
        }
        const IniDocument document(content);
        qsizetype next = 0;
        for (int read = 0; read < 40; ++read) {
            // Mostly the next section of the file, as a listing reads them.
            QByteArray name = names[pickName(random)];
            // The test for an empty order keeps the modulo from dividing by zero. About 28 of the
            // 40 reads go on in file order, and with at most 19 sections they wrap to the start.
            if (!order.isEmpty() && percent(random) < 70)
                name = order[next++ % order.size()];
            const auto value = document.value(name, "Nr");
            const auto firstRead = IniDocument(content).value(name, "Nr");
            if (value != firstRead)
                QFAIL(qPrintable(
                    QStringLiteral("seed %1 round %2 read %3 of [%4]: %5 where a first read gives %6")
                        .arg(seed)
                        .arg(round)
                        .arg(read)
                        .arg(QString::fromLatin1(name), QString::fromLatin1(value.value_or("(none)")),
                             QString::fromLatin1(firstRead.value_or("(none)")))));
        }
    }
}

// Writing three entries at once must give the very bytes that three writes in turn give, each on
// the result of the one before. That fixes the place of new lines and sections too, which a
// comparison of values would miss.
void TestIniFuzz::batchWriteEqualsSingleWrites() {
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> coin(0, 1);
    for (int round = 0; round < 5000; ++round) {
        QByteArray content = randomText(random, 80);
        // Sometimes sections and keys of the names the writes use, so that
        // existing entries, existing sections and new ones all occur.
        for (int i = coin(random) + coin(random); i > 0; --i)
            content += '[' + randomName(random) + "]\r\n" + randomName(random) + '=' + randomText(random, 5) +
                       "\r\n";
        const QByteArray sections[3] = {
            randomName(random), coin(random) ? randomName(random) : QByteArray("Ticket"), randomName(random)};
        const QByteArray keys[3] = {randomName(random), randomName(random), coin(random) ? "Nr" : "Tag"};
        // A line end in a value would split the entry, so it becomes a letter. Quotes, blanks,
        // semicolons and zero bytes stay, and the value may be empty.
        const QByteArray values[3] = {randomText(random, 6).replace('\n', 'n').replace('\r', 'r'),
                                      QByteArray::number(round), "x"};

        QByteArray sequential = content;
        for (int i = 0; i < 3; ++i)
            sequential = IniDocument(sequential).withValue(sections[i], keys[i], values[i]);
        const QByteArray batch = IniDocument(content).withValues({{sections[0], keys[0], values[0]},
                                                                  {sections[1], keys[1], values[1]},
                                                                  {sections[2], keys[2], values[2]}});
        QVERIFY2(batch == sequential,
                 qPrintable(QStringLiteral("round %1: %2 became %3, one by one %4")
                                .arg(round)
                                .arg(QString::fromLatin1(content.toPercentEncoding()),
                                     QString::fromLatin1(batch.toPercentEncoding()),
                                     QString::fromLatin1(sequential.toPercentEncoding()))));
    }
}

QTEST_GUILESS_MAIN(TestIniFuzz)
#include "tst_inifuzz.moc"
