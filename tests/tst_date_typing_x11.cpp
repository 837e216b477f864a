// A date typed into the evaluation window's date field on a real X server
// (Xvfb) with a German keyboard layout and NumLock on, at a person's pace
// (xdotool, 120 ms a key), with the caret first in the day, the month or the
// year: the field takes that date, or, for a day that does not exist, none:
// its date stays and the field shows that the typed day was refused. And the
// keys of a correction (one digit mended, a part chosen by a double click, a
// date typed after a correction), dates typed on the keypad, and separators
// where the date needs none: they stay in the field.
#include "XvfbScreen.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

class TestDateTypingX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void typedAtAPersonsPace_data();
    void typedAtAPersonsPace();
    void keysAsAPersonPressesThem_data();
    void keysAsAPersonPressesThem();

private:
    QByteArray line();
    // Sets the field's date, puts the caret into a part with the mouse.
    void startAt(const QString& date, int part);
    // A click (or two) into a part, as a person puts the caret there.
    void clickInto(int part, int clicks = 1);
    // The field's date, text and focus after Return, and what was said on the way.
    QByteArray lookAfterReturn(QList<QByteArray>& said);

    XvfbScreen m_screen;
    QString m_display;
    QProcess m_picker;
    QString m_window;
    QList<int> m_parts; // x of day, month, year; y
};

QByteArray TestDateTypingX11::line() {
    while (!m_picker.canReadLine()) {
        if (!m_picker.waitForReadyRead(60000))
            return "no answer";
    }
    return m_picker.readLine().trimmed();
}

void TestDateTypingX11::initTestCase() {
    if (!XvfbScreen::toolsPresent())
        QSKIP("Xvfb or xdotool missing: run the tests through scripts/test.sh");
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        QSKIP("setxkbmap missing: run the tests through scripts/test.sh");
    m_display = m_screen.start(QStringLiteral("640x480x24"));
    QVERIFY2(!m_display.isEmpty(), "Xvfb did not start");
    // The keyboard of the venue's PCs: German, with its keypad.
    m_screen.run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("de")});
    const QString layout = m_screen.run(QStringLiteral("setxkbmap"), {QStringLiteral("-query")});
    QVERIFY2(QRegularExpression(QStringLiteral("layout:\\s+de$"), QRegularExpression::MultilineOption)
                 .match(layout)
                 .hasMatch(),
             qPrintable(layout));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    m_picker.setProcessEnvironment(environment);
    m_picker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_picker.start(QStringLiteral(PICKERHOST_PATH), {});
    const QByteArray ready = line();
    QVERIFY2(ready.startsWith("ready "), ready.constData());
    for (const QByteArray& number : ready.mid(6).split(' '))
        m_parts.append(number.toInt());
    QCOMPARE(m_parts.size(), 4);
    m_window = m_screen
                   .run(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), QStringLiteral("^Datumsfeld$")})
                   .section(QLatin1Char('\n'), 0, 0);
    QVERIFY(!m_window.isEmpty());
    // No window manager here: the window gets the keyboard by hand.
    m_screen.run(QStringLiteral("xdotool"),
                 {QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window});
    // NumLock on (the server starts with it off), as the managers keep it.
    m_screen.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Num_Lock")});
}

void TestDateTypingX11::cleanupTestCase() {
    m_picker.kill();
    m_picker.waitForFinished();
}

void TestDateTypingX11::typedAtAPersonsPace_data() {
    QTest::addColumn<QString>("start"); // the field's date before
    QTest::addColumn<int>("part");      // where the caret stands first: 0 day, 1 month, 2 year
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("date"); // what the field holds after Return
    QTest::addColumn<bool>("refused");
    struct Case {
        const char* before; // what the field holds first
        const char* typed;
        const char* after; // what it holds after Return
        bool refused;
    };
    // No day that does not exist, whatever the field held before.
    const Case cases[] = {
        {"2026-12-16", "31.02.2024", "2026-12-16", true},  {"2026-12-16", "31.02.2025", "2026-12-16", true},
        {"2026-12-16", "29.02.2024", "2024-02-29", false}, {"2026-12-16", "01.03.2025", "2025-03-01", false},
        {"2026-12-16", "24112026", "2026-11-24", false},   {"2025-03-01", "31.02.2024", "2025-03-01", true},
        {"2024-02-28", "31.02.2025", "2024-02-28", true}};
    const char* const parts[] = {"day", "month", "year"};
    for (int part = 0; part < 3; ++part) {
        for (const Case& one : cases) {
            QTest::addRow("%s over %s, caret in the %s", one.typed, one.before, parts[part])
                << QString::fromLatin1(one.before) << part << QString::fromLatin1(one.typed)
                << QString::fromLatin1(one.after) << one.refused;
        }
    }
}

void TestDateTypingX11::typedAtAPersonsPace() {
    QFETCH(QString, start);
    QFETCH(int, part);
    QFETCH(QString, typed);
    QFETCH(QString, date);
    QFETCH(bool, refused);
    startAt(start, part);
    m_screen.run(QStringLiteral("xdotool"),
                 {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("120"), typed});
    QList<QByteArray> said;
    const QByteArray answer = lookAfterReturn(said);
    // Changes said on the way: one at most, to the date typed.
    QVERIFY2(said.size() <= 1, said.join(',').constData());
    if (!said.isEmpty())
        QCOMPARE(QString::fromLatin1(said.front()), QStringLiteral("changed ") + date);
    QVERIFY2(answer.startsWith("look "), answer.constData());
    const QList<QByteArray> look = answer.mid(5).split(' ');
    QCOMPARE(QString::fromLatin1(look.value(0)), date);
    // A refused day stays in the field, marked, for the person to mend.
    QCOMPARE(look.value(1).endsWith("|refused"), refused);
    if (refused)
        QCOMPARE(QString::fromUtf8(look.value(1).split('|').value(0)), typed);
    // Escape gives the field its date back.
    m_screen.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    m_picker.write("look\n");
    QCOMPARE(line(),
             QByteArray("look ") + date.toLatin1() + ' ' +
                 QDate::fromString(date, Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy")).toLatin1() +
                 "|plain");
}

void TestDateTypingX11::startAt(const QString& date, int part) {
    m_picker.write("set " + date.toLatin1() + '\n');
    // What a row before left unread goes first.
    QByteArray answer = line();
    while (answer != "set" && answer != "no answer")
        answer = line();
    QCOMPARE(answer, QByteArray("set"));
    clickInto(part);
}

void TestDateTypingX11::clickInto(int part, int clicks) {
    // Two clicks of one xdotool call come as fast as a double click.
    m_screen.run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                  QString::number(m_parts[part]), QString::number(m_parts[3]), QStringLiteral("click"),
                  QStringLiteral("--repeat"), QString::number(clicks), QStringLiteral("--delay"),
                  QStringLiteral("80"), QStringLiteral("1")});
}

QByteArray TestDateTypingX11::lookAfterReturn(QList<QByteArray>& said) {
    m_screen.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    m_picker.write("look\n");
    QByteArray answer = line();
    while (!answer.startsWith("look ") && answer != "no answer") {
        said.append(answer);
        answer = line();
    }
    return answer;
}

namespace {
// The keypad's keys by what they type with NumLock on: xdotool presses the
// key named for NumLock off (KP_End for 1), as a finger does, and the server
// makes it the digit; named by its digit (KP_1), xdotool would toggle NumLock
// itself to reach it. "," is the keypad's decimal key, which types "," with
// a German layout (KP_Separator); "." the main row's.
QStringList keypad(const QString& typed) {
    static const char* const keys[] = {"KP_Insert", "KP_End",   "KP_Down", "KP_Next", "KP_Left",
                                       "KP_Begin",  "KP_Right", "KP_Home", "KP_Up",   "KP_Prior"};
    QStringList names;
    for (const QChar c : typed) {
        if (c.isDigit())
            names.append(QLatin1String(keys[c.digitValue()]));
        else
            names.append(c == QLatin1Char(',') ? QStringLiteral("KP_Delete") : QStringLiteral("period"));
    }
    return names;
}
} // namespace

void TestDateTypingX11::keysAsAPersonPressesThem_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("part"); // where the mouse puts the caret: 0 day, 1 month, 2 year
    // Typed text ("t:…"), a click or a double click into a part ("click:1",
    // "double click:1") or xdotool key names, one after the other.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("date"); // what the field holds after Return
    QTest::addColumn<QString>("text"); // and shows
    QTest::addColumn<bool>("refused");
    const QString left = QStringLiteral("Left");
    const QStringList mended{
        QStringLiteral("t:15.07.2025"), left, left, left, left, left, QStringLiteral("BackSpace"),
        QStringLiteral("t:8")};
    QTest::newRow("one digit mended: five times Left, BackSpace, 8")
        << QStringLiteral("2026-12-16") << 2 << mended << QStringLiteral("2025-08-15")
        << QStringLiteral("15.08.2025") << false;
    // After the correction a date typed whole, the caret put into the day
    // again, is that date: 20.03.2024, not 15.03.2024, and 31.02.2024 is
    // refused, not taken as 15.02.2024.
    QTest::newRow("a date typed after a correction")
        << QStringLiteral("2026-12-16") << 2
        << mended + QStringList{QStringLiteral("click:0"), QStringLiteral("t:20.03.2024")}
        << QStringLiteral("2024-03-20") << QStringLiteral("20.03.2024") << false;
    QTest::newRow("no such day typed after a correction")
        << QStringLiteral("2026-12-16") << 2
        << mended + QStringList{QStringLiteral("click:0"), QStringLiteral("t:31.02.2024")}
        << QStringLiteral("2025-08-15") << QStringLiteral("31.02.2024") << true;
    QTest::newRow("the month chosen by a double click, 09 typed over it")
        << QStringLiteral("2025-08-15") << 0
        << QStringList{QStringLiteral("double click:1"), QStringLiteral("t:09")}
        << QStringLiteral("2025-09-15") << QStringLiteral("15.09.2025") << false;
    QTest::newRow("Home, Delete, 2") << QStringLiteral("2026-12-16") << 2
                                     << QStringList{QStringLiteral("t:15.07.2025"), QStringLiteral("Home"),
                                                    QStringLiteral("Delete"), QStringLiteral("t:2")}
                                     << QStringLiteral("2025-07-25") << QStringLiteral("25.07.2025") << false;
    QTest::newRow("End, BackSpace, 6")
        << QStringLiteral("2026-12-16") << 0
        << QStringList{QStringLiteral("t:15.07.2025"), QStringLiteral("End"), QStringLiteral("BackSpace"),
                       QStringLiteral("t:6")}
        << QStringLiteral("2026-07-15") << QStringLiteral("15.07.2026") << false;
    // Separators the date does not need: the caret stays in the field, and
    // Return presses nothing after them.
    for (int part = 0; part < 3; ++part)
        QTest::addRow("two dots, caret in part %d", part)
            << QStringLiteral("2026-12-16") << part << QStringList{QStringLiteral("t:..")}
            << QStringLiteral("2026-12-16") << QStringLiteral("16.12.2026") << false;
    QTest::newRow("a dot, then a date typed whole")
        << QStringLiteral("2026-12-16") << 0
        << QStringList{QStringLiteral("t:."), QStringLiteral("t:24.11.2026")} << QStringLiteral("2026-11-24")
        << QStringLiteral("24.11.2026") << false;
    // On the keypad, ended with its Enter.
    QTest::newRow("keypad digits and its decimal key")
        << QStringLiteral("2026-12-16") << 0
        << keypad(QStringLiteral("15,07,2025")) + QStringList{QStringLiteral("KP_Enter")}
        << QStringLiteral("2025-07-15") << QStringLiteral("15.07.2025") << false;
    QStringList decimal = keypad(QStringLiteral("15,07,2025"));
    decimal.replaceInStrings(QStringLiteral("KP_Delete"), QStringLiteral("KP_Decimal"));
    QTest::newRow("keypad digits, KP_Decimal")
        << QStringLiteral("2026-12-16") << 1 << decimal << QStringLiteral("2025-07-15")
        << QStringLiteral("15.07.2025") << false;
    QTest::newRow("keypad digits, the main row's dot")
        << QStringLiteral("2026-12-16") << 2 << keypad(QStringLiteral("15.07.2025"))
        << QStringLiteral("2025-07-15") << QStringLiteral("15.07.2025") << false;
}

void TestDateTypingX11::keysAsAPersonPressesThem() {
    QFETCH(QString, start);
    QFETCH(int, part);
    QFETCH(QStringList, keys);
    QFETCH(QString, date);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    startAt(start, part);
    for (const QString& key : std::as_const(keys)) {
        if (key.startsWith(QLatin1String("t:")))
            m_screen.run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                     QStringLiteral("120"), key.mid(2)});
        else if (key.startsWith(QLatin1String("click:")))
            clickInto(key.mid(6).toInt());
        else if (key.startsWith(QLatin1String("double click:")))
            clickInto(key.mid(13).toInt(), 2);
        else
            m_screen.run(QStringLiteral("xdotool"),
                         {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120"), key});
    }
    QList<QByteArray> said;
    const QByteArray look = lookAfterReturn(said);
    QVERIFY2(look.startsWith("look "), look.constData());
    const QList<QByteArray> fields = look.mid(5).split(' ');
    QCOMPARE(QString::fromLatin1(fields.value(0)), date);
    QCOMPARE(QString::fromUtf8(fields.value(1)),
             text + (refused ? QStringLiteral("|refused") : QStringLiteral("|plain")));
    m_picker.write("focus\n");
    QByteArray focus = line();
    while (!focus.startsWith("focus ") && focus != "no answer") {
        said.append(focus);
        focus = line();
    }
    QCOMPARE(focus, QByteArray("focus in-field"));
    QVERIFY2(!said.contains("pressed"), said.join(',').constData());
}

QTEST_GUILESS_MAIN(TestDateTypingX11)
#include "tst_date_typing_x11.moc"
