// The date field (TDatePicker) under a person's keys and clicks, against a
// small model of what it should do: a text field of the desktop holding a
// date in the German short format (dd.MM.yyyy), with the date field's few
// rules on top. A seeded random sequence of keys (digits of the main keys and
// of the keypad, "." and the keypad's ",", Backspace, Delete, the arrows,
// Home, End, Shift with them, Up, Down, Return, Tab, Escape, Ctrl+V), clicks
// (into a part, a double click on a part) and the mouse wheel; after every
// one the text, the caret, the selection and the date shown are the model's,
// and after every Return whether it went on to the window.
//
// GARDEROBE_SEED=<n> repeats a run; the seed of each run is printed.
#include "DatePicker.h"
#include "UiFonts.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <clocale>

namespace {
// The reference: a text, its caret and the other end of its selection, the
// date held, and the text last refused. Written for dd.MM.yyyy alone.
struct Model {
    QString text;
    int caret = 0;
    int anchor = 0;
    QDate held;
    QString refused;
    int changes = 0; // dates announced

    int from() const { return qMin(caret, anchor); }
    int to() const { return qMax(caret, anchor); }
    void place(int at) { caret = anchor = at; }

    static QString shown(const QDate& date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }
    static bool digitsAlone(const QString& t) {
        return QRegularExpression(QStringLiteral("^[0-9]*$")).match(t).hasMatch();
    }

    // The date a text names, in the field's range.
    static QDate named(const QString& t) {
        static const QRegularExpression separated(
            QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{1,4})$"));
        static const QRegularExpression packed(QStringLiteral("^([0-9]{2})([0-9]{2})([0-9]{4})$"));
        QRegularExpressionMatch match = separated.match(t);
        if (!match.hasMatch())
            match = packed.match(t);
        if (!match.hasMatch())
            return {};
        const QString year = match.captured(3);
        const QDate date(year.size() <= 2 ? 2000 + year.toInt() : year.toInt(), match.captured(2).toInt(),
                         match.captured(1).toInt());
        return date.isValid() && date >= QDate(1752, 9, 14) && date <= QDate(9999, 12, 31) ? date : QDate();
    }

    // Where the parts of a text lie: between its dots, or for digits alone
    // at two, two and four digits.
    static QList<std::pair<int, int>> parts(const QString& t) {
        QList<std::pair<int, int>> found;
        if (digitsAlone(t)) {
            found.append({0, qMin<int>(2, t.size())});
            if (t.size() > 2)
                found.append({2, qMin<int>(4, t.size())});
            if (t.size() > 4)
                found.append({4, int(t.size())});
            return found;
        }
        int start = 0;
        for (const QString& group : t.split(QLatin1Char('.'))) {
            found.append({start, start + int(group.size())});
            start += int(group.size()) + 1;
        }
        return found;
    }
    static int partAt(const QString& t, int position) {
        const auto all = parts(t);
        for (int i = 0; i < all.size(); ++i) {
            if (all[i].first <= position && position <= all[i].second)
                return i;
        }
        return 0;
    }
    static bool couldBecomeDate(const QString& t) {
        if (digitsAlone(t))
            return t.size() <= 8;
        const QStringList groups = t.split(QLatin1Char('.'));
        const int widths[] = {2, 2, 4};
        if (groups.size() > 3)
            return false;
        for (int i = 0; i < groups.size(); ++i) {
            if (groups[i].size() > widths[i])
                return false;
        }
        return true;
    }
    static bool whole(const QString& t) {
        return QRegularExpression(QStringLiteral("^([0-9]{2}\\.[0-9]{2}\\.[0-9]{4}|[0-9]{8})$"))
            .match(t)
            .hasMatch();
    }

    void setHeld(const QDate& date) {
        if (date != held)
            ++changes;
        held = date;
    }
    // The date taken, its text shown as the field writes it.
    void show(const QDate& date) {
        setHeld(date);
        if (text != shown(date)) {
            text = shown(date);
            place(int(text.size()));
        }
    }
    bool giveBack() {
        if (text == shown(held))
            return false;
        text = shown(held);
        place(int(text.size()));
        return true;
    }
    void take(bool finished) {
        const QDate date = named(text);
        if (date.isValid())
            show(date);
        else if (finished && text.isEmpty())
            giveBack();
        else
            refused = text;
    }
    void edited() {
        refused.clear();
        if (whole(text))
            take(false);
    }
    void replace(int a, int b, const QString& with) {
        text = text.left(a) + with + text.mid(b);
        place(a + int(with.size()));
        edited();
    }

    void digit(QChar d) {
        const QString typed = text.left(from()) + d + text.mid(to());
        if (couldBecomeDate(typed))
            replace(from(), to(), QString(d));
        else
            replace(0, int(text.size()), QString(d));
    }
    void separator() {
        const QString before = text.left(from());
        const QString after = text.mid(to());
        const int ended = before.contains(QLatin1Char('.')) ? int(before.count(QLatin1Char('.')))
                                                            : (before.size() <= 2   ? 0
                                                               : before.size() <= 4 ? 1
                                                                                    : 2);
        if (!before.isEmpty() && before.back().isDigit() && (after.isEmpty() || after.front().isDigit()) &&
            ended <= 1 && couldBecomeDate(before + QLatin1Char('.') + after)) {
            replace(from(), to(), QStringLiteral("."));
            return;
        }
        const auto all = parts(text);
        const int next = partAt(text, caret) + 1;
        if (next < all.size())
            place(all[next].first);
    }
    void backspace() {
        if (from() < to())
            replace(from(), to(), {});
        else if (caret > 0)
            replace(caret - 1, caret, {});
    }
    void del() {
        if (from() < to())
            replace(from(), to(), {});
        else if (caret < text.size())
            replace(caret, caret + 1, {});
    }
    // One character from the caret; without Shift the selection goes (as
    // in Qt's text fields, which do not stop at its edge first).
    void left(bool shift) {
        caret = qMax(0, caret - 1);
        if (!shift)
            anchor = caret;
    }
    void right(bool shift) {
        caret = qMin(int(text.size()), caret + 1);
        if (!shift)
            anchor = caret;
    }
    void home(bool shift) {
        caret = 0;
        if (!shift)
            anchor = 0;
    }
    void end(bool shift) {
        caret = int(text.size());
        if (!shift)
            anchor = caret;
    }
    void doubleClick(int position) {
        const auto part = parts(text).value(partAt(text, position));
        anchor = part.first;
        caret = part.second;
    }
    void step(int steps) {
        const int part = qBound(0, partAt(text, caret), 2);
        QDate date = named(text);
        if (!date.isValid())
            date = held;
        date = part == 0 ? date.addDays(steps) : part == 1 ? date.addMonths(steps) : date.addYears(steps);
        show(date);
        const int starts[] = {0, 3, 6};
        const int ends[] = {2, 5, 10};
        anchor = starts[part];
        caret = ends[part];
    }
    // Whether Return went on to the window.
    bool enter() {
        if (text == shown(held))
            return true;
        take(true);
        return false;
    }
    bool escape() { return !giveBack(); }
    // Tab out, Shift+Tab back: the date named is taken, else the field's
    // own shown; back in, the whole text is selected.
    void tabOutAndBack() {
        const QDate date = named(text);
        if (date.isValid())
            show(date);
        else
            giveBack();
        anchor = int(text.size());
        caret = 0;
    }
    bool isRefused() const { return !refused.isEmpty() && text == refused; }
};

// Counts the keys that reach the window: those the field let go on.
class KeysOnToWindow : public QObject {
public:
    int returns = 0;
    int escapes = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            returns += key == Qt::Key_Return || key == Qt::Key_Enter;
            escapes += key == Qt::Key_Escape;
        }
        return false;
    }
};
} // namespace

class TestDateField : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void randomKeysAgainstModel_data();
    void randomKeysAgainstModel();
    void keysOfTheIssue_data();
    void keysOfTheIssue();
    void refusedTextReplacedFromOutside();
    void otherRegionalFormats_data();
    void otherRegionalFormats();

private:
    QLineEdit* edit() const { return m_picker->findChild<QLineEdit*>(); }
    // Where to click for the caret to land at `position`; invalid where no point does.
    QPoint pointFor(int position) const;
    void type(const QString& keys);

    std::unique_ptr<QWidget> m_window;
    TDatePicker* m_picker = nullptr;
    QPushButton* m_next = nullptr;
    KeysOnToWindow m_keys;
};

void TestDateField::initTestCase() {
    InstallFontSubstitutes();
}

void TestDateField::init() {
    m_window = std::make_unique<QWidget>();
    m_window->resize(120, 66);
    m_picker = new TDatePicker(m_window.get());
    m_picker->setGeometry(10, 10, 80, 21); // as "von"
    m_next = new QPushButton(QStringLiteral("Drucken"), m_window.get());
    m_next->setGeometry(10, 35, 80, 21);
    m_window->installEventFilter(&m_keys);
    m_keys.returns = m_keys.escapes = 0;
    m_window->show();
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_picker->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), m_picker);
    QCOMPARE(m_picker->displayFormat(), QStringLiteral("dd.MM.yyyy"));
}

void TestDateField::cleanup() {
    m_window.reset();
}

QPoint TestDateField::pointFor(int position) const {
    const int y = edit()->height() / 2;
    int first = -1;
    int last = -1;
    for (int x = 0; x < edit()->width(); ++x) {
        if (edit()->cursorPositionAt(QPoint(x, y)) == position) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return first < 0 ? QPoint() : QPoint((first + last) / 2, y);
}

void TestDateField::type(const QString& keys) {
    // Text as typed; "<Name>" a key of that name, "<KP_n>" and "<KP_,>" the keypad's.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QWidget* target = QApplication::focusWidget();
        if (keys[i] != QLatin1Char('<')) {
            QTest::keyClick(target, keys[i].toLatin1());
            continue;
        }
        const qsizetype end = keys.indexOf(QLatin1Char('>'), i);
        const QString name = keys.mid(i + 1, end - i - 1);
        i = end;
        if (name.startsWith(QLatin1String("KP_"))) {
            const QChar c = name[3];
            QTest::keyClick(target,
                            c == QLatin1Char(',') ? Qt::Key_Comma : Qt::Key(Qt::Key_0 + c.digitValue()),
                            Qt::KeypadModifier);
            continue;
        }
        const QKeySequence sequence(name);
        QVERIFY2(sequence.count() == 1, qPrintable(name));
        QTest::keyClick(target, sequence[0].key(), sequence[0].keyboardModifiers());
    }
}

void TestDateField::randomKeysAgainstModel_data() {
    QTest::addColumn<quint32>("seed");
    bool given = false;
    const quint32 seed = qgetenv("GARDEROBE_SEED").toUInt(&given);
    if (given) {
        QTest::addRow("seed %u", seed) << seed;
        return;
    }
    for (int run = 0; run < 4; ++run) {
        const quint32 one = QRandomGenerator::global()->generate();
        QTest::addRow("seed %u", one) << one;
    }
}

void TestDateField::randomKeysAgainstModel() {
    QFETCH(quint32, seed);
    qInfo("seed %u (GARDEROBE_SEED=%u repeats it)", seed, seed);
    QRandomGenerator random(seed);
    Model model;
    model.held = QDate(2000, 1, 1).addDays(random.bounded(11000));
    m_picker->setDate(model.held);
    QSignalSpy changes(m_picker, &QDateEdit::dateChanged);
    model.text = Model::shown(model.held);
    model.place(int(model.text.size()));
    edit()->setCursorPosition(model.caret);
    QStringList done;
    QPoint lastDoubleClick(-100, -100);
    constexpr int Keys = 3000;
    for (int n = 0; n < Keys; ++n) {
        QWidget* field = QApplication::focusWidget();
        QVERIFY(field == m_picker);
        const int returnsBefore = m_keys.returns;
        const int escapesBefore = m_keys.escapes;
        bool returnOnExpected = false;
        bool escapeOnExpected = false;
        bool isReturn = false;
        const int roll = int(random.bounded(100));
        QString what;
        if (roll < 30) {
            const int d = int(random.bounded(10));
            const bool keypad = random.bounded(2) == 1;
            QTest::keyClick(field, Qt::Key(Qt::Key_0 + d), keypad ? Qt::KeypadModifier : Qt::NoModifier);
            model.digit(QChar(u'0' + d));
            what = QStringLiteral("%1%2").arg(QLatin1String(keypad ? "KP_" : "")).arg(d);
        } else if (roll < 40) {
            const bool keypad = random.bounded(2) == 1;
            if (keypad)
                QTest::keyClick(field, Qt::Key_Comma, Qt::KeypadModifier);
            else
                QTest::keyClick(field, Qt::Key_Period);
            model.separator();
            what = keypad ? QStringLiteral("KP_,") : QStringLiteral(".");
        } else if (roll < 46) {
            QTest::keyClick(field, Qt::Key_Backspace);
            model.backspace();
            what = QStringLiteral("BackSpace");
        } else if (roll < 50) {
            QTest::keyClick(field, Qt::Key_Delete);
            model.del();
            what = QStringLiteral("Delete");
        } else if (roll < 62) {
            const int which = int(random.bounded(4));
            const bool shift = random.bounded(3) == 0;
            const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End};
            QTest::keyClick(field, keys[which], shift ? Qt::ShiftModifier : Qt::NoModifier);
            if (which == 0)
                model.left(shift);
            else if (which == 1)
                model.right(shift);
            else if (which == 2)
                model.home(shift);
            else
                model.end(shift);
            const char* names[] = {"Left", "Right", "Home", "End"};
            what =
                QStringLiteral("%1%2").arg(QLatin1String(shift ? "Shift+" : ""), QLatin1String(names[which]));
        } else if (roll < 74) {
            // A click into a part, or a double click on one.
            const bool twice = roll >= 68;
            const auto all = Model::parts(model.text);
            const auto part = all[random.bounded(int(all.size()))];
            const int position = part.first + int(random.bounded(part.second - part.first + 1));
            const QPoint point = pointFor(position);
            // A click where the last double click was would be a third
            // click (the whole text selected) if it came soon enough: none
            // there, so that the run does not depend on the machine's pace.
            if (point.isNull() ||
                (!twice && (point - lastDoubleClick).manhattanLength() < QApplication::startDragDistance())) {
                --n;
                continue;
            }
            if (twice) {
                QTest::mouseDClick(edit(), Qt::LeftButton, {}, point);
                model.place(position);
                model.doubleClick(position);
                lastDoubleClick = point;
            } else {
                QTest::mouseClick(edit(), Qt::LeftButton, {}, point);
                model.place(position);
            }
            what =
                QStringLiteral("%1 at %2").arg(QLatin1String(twice ? "double click" : "click")).arg(position);
        } else if (roll < 80) {
            const bool up = random.bounded(2) == 0;
            QTest::keyClick(field, up ? Qt::Key_Up : Qt::Key_Down);
            model.step(up ? 1 : -1);
            what = up ? QStringLiteral("Up") : QStringLiteral("Down");
        } else if (roll < 82) {
            // The wheel over the field, one notch.
            const bool up = random.bounded(2) == 0;
            const QPoint at = edit()->geometry().center();
            QWheelEvent wheel(at, m_picker->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(m_picker, &wheel);
            model.step(up ? 1 : -1);
            what = up ? QStringLiteral("wheel up") : QStringLiteral("wheel down");
        } else if (roll < 90) {
            QTest::keyClick(field, Qt::Key_Return);
            returnOnExpected = model.enter();
            isReturn = true;
            what = QStringLiteral("Return");
        } else if (roll < 92) {
            // Ctrl+V of a date copied from elsewhere, whole, short or half.
            const QDate date = QDate(2000, 1, 1).addDays(random.bounded(11000));
            const QString texts[] = {Model::shown(date), date.toString(QStringLiteral("d.M.yy")),
                                     date.toString(QStringLiteral("ddMMyyyy")),
                                     date.toString(QStringLiteral("d.M"))};
            const QString copied = texts[random.bounded(4)];
            QApplication::clipboard()->setText(copied);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
            model.replace(model.from(), model.to(), copied);
            what = QStringLiteral("Ctrl+V ") + copied;
        } else if (roll < 96) {
            QTest::keyClick(field, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), m_next);
            QTest::keyClick(m_next, Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), m_picker);
            model.tabOutAndBack();
            what = QStringLiteral("Tab, Shift+Tab");
        } else {
            QTest::keyClick(field, Qt::Key_Escape);
            escapeOnExpected = model.escape();
            what = QStringLiteral("Escape");
        }
        done.append(QStringLiteral("%1 -> \"%2\" caret %3 anchor %4")
                        .arg(what, model.text)
                        .arg(model.caret)
                        .arg(model.anchor));
        const QString story = QStringLiteral("seed %1, key %2; the last keys:\n  %3")
                                  .arg(seed)
                                  .arg(n)
                                  .arg(done.mid(qMax(0, done.size() - 12)).join(QStringLiteral("\n  ")));
        const QByteArray why = story.toUtf8();
        QLineEdit* line = edit();
        QVERIFY2(line->text() == model.text, why + "\n  shown: \"" + line->text().toUtf8() + '"');
        const int anchor = line->hasSelectedText() && line->cursorPosition() == line->selectionStart()
                               ? line->selectionEnd()
                               : (line->hasSelectedText() ? line->selectionStart() : line->cursorPosition());
        QVERIFY2(line->cursorPosition() == model.caret && anchor == model.anchor,
                 why + QByteArray("\n  caret ") + QByteArray::number(line->cursorPosition()) + " anchor " +
                     QByteArray::number(anchor));
        QVERIFY2(m_picker->property("refused").toBool() == model.isRefused(), why);
        QVERIFY2((line->palette().color(QPalette::Text) == QColor(0xc0, 0x00, 0x00)) == model.isRefused(),
                 why);
        QVERIFY2(m_picker->date() == model.held,
                 why + "\n  date " + m_picker->date().toString(Qt::ISODate).toLatin1());
        QVERIFY2(changes.size() == model.changes, why + "\n  changes " + QByteArray::number(changes.size()));
        if (isReturn)
            QVERIFY2((m_keys.returns > returnsBefore) == returnOnExpected,
                     why + " (Return on to the window)");
        QVERIFY2((m_keys.escapes > escapesBefore) == escapeOnExpected, why + " (Escape on to the window)");
    }
}

void TestDateField::keysOfTheIssue_data() {
    QTest::addColumn<QString>("keys"); // as type() reads them, after a click before the day's digits
    QTest::addColumn<QString>("text"); // shown at the end
    QTest::addColumn<QDate>("date");   // held at the end
    QTest::addColumn<bool>("refused");
    // After one digit mended (15.08.2025), a date typed whole is that date.
    const QString corrected = QStringLiteral("15.07.2025<Left><Left><Left><Left><Left><Backspace>8");
    QTest::newRow("a date typed after a correction") << corrected + QStringLiteral("<Home>20.03.2024<Return>")
                                                     << "20.03.2024" << QDate(2024, 3, 20) << false;
    QTest::newRow("no such day typed after a correction")
        << corrected + QStringLiteral("<Home>31.02.2024<Return>") << "31.02.2024" << QDate(2025, 8, 15)
        << true;
}

void TestDateField::keysOfTheIssue() {
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(bool, refused);
    m_picker->setDate(QDate(2026, 12, 16));
    QTest::mouseClick(edit(), Qt::LeftButton, {}, pointFor(0));
    QCOMPARE(edit()->cursorPosition(), 0);
    type(keys);
    QCOMPARE(edit()->text(), text);
    QCOMPARE(m_picker->date(), date);
    QCOMPARE(m_picker->property("refused").toBool(), refused);
}

void TestDateField::refusedTextReplacedFromOutside() {
    // A refused text that the window replaces (a preset setting the date the
    // field already holds) is shown plain, as is a day from the calendar.
    m_picker->setDate(QDate(2026, 12, 16));
    QTest::mouseClick(edit(), Qt::LeftButton, {}, pointFor(0));
    type(QStringLiteral("31.02.2024"));
    QVERIFY(m_picker->property("refused").toBool());
    QCOMPARE(edit()->palette().color(QPalette::Text), QColor(0xc0, 0x00, 0x00));
    m_picker->setDate(QDate(2026, 12, 16));
    QCOMPARE(m_picker->text(), QStringLiteral("16.12.2026"));
    QVERIFY(!m_picker->property("refused").toBool());
    QTRY_VERIFY(edit()->palette().color(QPalette::Text) != QColor(0xc0, 0x00, 0x00));
}

void TestDateField::otherRegionalFormats_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    // A digit mended, then a date typed over it, in each order of the parts.
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << "MM/dd/yyyy"
                           << "07/15/2025<Left><Left><Left><Left><Left><Backspace>8<Home>03.20.2024"
                           << "03/20/2024" << QDate(2024, 3, 20);
    QTest::newRow("fa_IR") << QByteArray("fa_IR") << "yyyy/MM/dd"
                           << "2025/07/15<Left><Left><Left><Backspace>8<Home>2024<KP_,>03<KP_,>20"
                           << "2024/03/20" << QDate(2024, 3, 20);
}

void TestDateField::otherRegionalFormats() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, format);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const QByteArray before = std::setlocale(LC_TIME, nullptr);
    if (!std::setlocale(LC_TIME, locale.constData()))
        QSKIP(qPrintable(QStringLiteral("locale %1 missing: run the tests through scripts/test.sh")
                             .arg(QString::fromLatin1(locale))));
    delete m_picker;
    m_picker = new TDatePicker(m_window.get());
    std::setlocale(LC_TIME, before.constData());
    QCOMPARE(m_picker->displayFormat(), format);
    m_picker->setGeometry(10, 10, 80, 21);
    m_picker->setDate(QDate(2026, 12, 16));
    m_picker->show();
    QTest::mouseClick(edit(), Qt::LeftButton, {}, pointFor(0));
    QCOMPARE(QApplication::focusWidget(), m_picker);
    type(keys);
    QCOMPARE(edit()->text(), text);
    QCOMPARE(m_picker->date(), date);
}

QTEST_MAIN(TestDateField)
#include "tst_date_field.moc"
