// A date typed whole into the evaluation window's date field on a real X
// server (Xvfb), at a person's pace (xdotool, 120 ms a key), with the caret
// first in the day, the month or the year: the field takes that date, or, for
// a day that does not exist, none: its date stays and the field shows that
// the typed day was refused. And the keys of a correction (one digit mended)
// and separators where the date needs none: they stay in the field.
#include "XvfbScreen.h"

#include <QProcess>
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
    m_display = m_screen.start(QStringLiteral("640x480x24"));
    QVERIFY2(!m_display.isEmpty(), "Xvfb did not start");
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
    m_picker.write("set " + start.toLatin1() + '\n');
    // What a row before left unread goes first.
    QByteArray answer = line();
    while (answer != "set" && answer != "no answer")
        answer = line();
    QCOMPARE(answer, QByteArray("set"));
    // The caret into that part, with the mouse, as a person puts it there.
    m_screen.run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                  QString::number(m_parts[part]), QString::number(m_parts[3]), QStringLiteral("click"),
                  QStringLiteral("1")});
    m_screen.run(QStringLiteral("xdotool"),
                 {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("120"), typed});
    m_screen.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    m_picker.write("look\n");
    answer = line();
    // Changes said on the way: one at most, to the date typed.
    QList<QByteArray> changes;
    while (answer.startsWith("changed ")) {
        changes.append(answer.mid(8));
        answer = line();
    }
    QVERIFY2(changes.size() <= 1, changes.join(',').constData());
    if (!changes.isEmpty())
        QCOMPARE(QString::fromLatin1(changes.front()), date);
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

QTEST_GUILESS_MAIN(TestDateTypingX11)
void TestDateTypingX11::startAt(const QString& date, int part) {
    m_picker.write("set " + date.toLatin1() + '\n');
    QByteArray answer = line();
    while (answer != "set" && answer != "no answer")
        answer = line();
    QCOMPARE(answer, QByteArray("set"));
    m_screen.run(QStringLiteral("xdotool"),
                 {QStringLiteral("mousemove"), QStringLiteral("--window"), m_window,
                  QString::number(m_parts[part]), QString::number(m_parts[3]), QStringLiteral("click"),
                  QStringLiteral("1")});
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

void TestDateTypingX11::keysAsAPersonPressesThem_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("part");         // where the mouse puts the caret: 0 day, 1 month, 2 year
    QTest::addColumn<QStringList>("keys"); // typed text ("t:…") or xdotool key names, one after the other
    QTest::addColumn<QString>("date");     // what the field holds after Return
    QTest::addColumn<QString>("text");     // and shows
    const QString left = QStringLiteral("Left");
    QTest::newRow("one digit mended: five times Left, BackSpace, 8")
        << QStringLiteral("2026-12-16") << 2 << QStringList{QStringLiteral("t:15.07.2025"),
                                                            left,
                                                            left,
                                                            left,
                                                            left,
                                                            left,
                                                            QStringLiteral("BackSpace"),
                                                            QStringLiteral("t:8")}
        << QStringLiteral("2025-08-15") << QStringLiteral("15.08.2025");
    QTest::newRow("Home, Delete, 2") << QStringLiteral("2026-12-16") << 2
                                     << QStringList{QStringLiteral("t:15.07.2025"), QStringLiteral("Home"),
                                                    QStringLiteral("Delete"), QStringLiteral("t:2")}
                                     << QStringLiteral("2025-07-25") << QStringLiteral("25.07.2025");
    QTest::newRow("End, BackSpace, 6") << QStringLiteral("2026-12-16") << 0
                                       << QStringList{QStringLiteral("t:15.07.2025"), QStringLiteral("End"),
                                                      QStringLiteral("BackSpace"), QStringLiteral("t:6")}
                                       << QStringLiteral("2026-07-15") << QStringLiteral("15.07.2026");
    // Separators the date does not need: the caret stays in the field, and
    // Return presses nothing after them.
    for (int part = 0; part < 3; ++part)
        QTest::addRow("two dots, caret in part %d", part)
            << QStringLiteral("2026-12-16") << part << QStringList{QStringLiteral("t:..")}
            << QStringLiteral("2026-12-16") << QStringLiteral("16.12.2026");
    QTest::newRow("a dot, then a date typed whole")
        << QStringLiteral("2026-12-16") << 0
        << QStringList{QStringLiteral("t:."), QStringLiteral("t:24.11.2026")} << QStringLiteral("2026-11-24")
        << QStringLiteral("24.11.2026");
}

void TestDateTypingX11::keysAsAPersonPressesThem() {
    QFETCH(QString, start);
    QFETCH(int, part);
    QFETCH(QStringList, keys);
    QFETCH(QString, date);
    QFETCH(QString, text);
    startAt(start, part);
    for (const QString& key : std::as_const(keys)) {
        if (key.startsWith(QLatin1String("t:")))
            m_screen.run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                                     QStringLiteral("120"), key.mid(2)});
        else
            m_screen.run(QStringLiteral("xdotool"),
                         {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120"), key});
    }
    QList<QByteArray> said;
    const QByteArray look = lookAfterReturn(said);
    QVERIFY2(look.startsWith("look "), look.constData());
    const QList<QByteArray> fields = look.mid(5).split(' ');
    QCOMPARE(QString::fromLatin1(fields.value(0)), date);
    QCOMPARE(QString::fromUtf8(fields.value(1)), text + QStringLiteral("|plain"));
    m_picker.write("focus\n");
    QByteArray focus = line();
    while (!focus.startsWith("focus ") && focus != "no answer") {
        said.append(focus);
        focus = line();
    }
    QCOMPARE(focus, QByteArray("focus in-field"));
    QVERIFY2(!said.contains("pressed"), said.join(',').constData());
}

#include "tst_date_typing_x11.moc"
