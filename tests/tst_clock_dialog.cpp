#include "ControlLayout.h"
#include "Datum.h"
#include "HelperCopy.h"
#include "Main.h"
#include "PrintWait.h"
#include "StationFixture.h"
#include "SystemClock.h"
#include "UiFonts.h"
#include "UpDown.h"
#include "WindowThreadTicks.h"

#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {
// One call of the recording setter. Seconds and milliseconds are kept as well, although the dialog
// has no fields for them, so that a test can check what they are set to.
struct SetCall {
    QDate date;
    int hour;
    int minute;
    int second;
    int millisecond;
};
} // namespace

class TestClockDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void controls_data();
    void controls();
    void tabKeys_data();
    void tabKeys();
    void tabThenDigitKeepsDate();
    void firstOpeningShowsNow();
    void setzenHandsOverPickedTime();
    void setzenFailureShowsSystemText();
    void abbruchAndEscapeReload_data();
    void abbruchAndEscapeReload();
    void laterOpeningShowsWhatWasLeft();
    void newDateRestartsNumbering();
    void timeFields_data();
    void timeFields();
    void arrowsStopAtEnds();
    void upAndDownKeysStep();
    void realCallWithoutTheRight();
    void dialogHandsOverToTheHelper_data();
    void dialogHandsOverToTheHelper();
    void helperGetsOnlyTheTimeZone();
    void hungHelperIsEnded_data();
    void hungHelperIsEnded();

private:
    // Opens the clock dialog from the station window, runs `inside` while it is
    // open, and returns when the dialog has closed and the window reloaded.
    void withDialog(const std::function<void(TFdatum&)>& inside);
    // A new station window, once its first load has answered.
    void newWindow();

    // Declared before the window, so that the window would be destroyed first, the same order
    // cleanup() keeps.
    std::unique_ptr<StationFixture> f;
    std::unique_ptr<TFmain> window;
    QList<SetCall> calls;
    // The errno value the recording setter fails with. Negative means success; 0 would already
    // count as a failure, because init() tests for >= 0.
    int failWith = -1;
};

void TestClockDialog::initTestCase() {
    InstallFontSubstitutes();
    // A busy machine may keep a load on the local disk waiting longer than
    // the second after which the station says its folder cannot be reached.
    KalvoCore::setSilenceLimitForTesting(600000);
}

void TestClockDialog::newWindow() {
    window = std::make_unique<TFmain>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(QTest::qWaitFor([&] { return !window->loading(); }, 60000));
}

void TestClockDialog::init() {
    f = std::make_unique<StationFixture>();
    calls.clear();
    failWith = -1;
    // The setter runs on the dialog's worker; what it records, it records
    // on the window thread, where the test and the station's clock live.
    SystemClock::setSetterForTesting([this](const QDate& date, int hour, int minute, int second, int ms) {
        int failure = -1;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                calls.append({date, hour, minute, second, ms});
                failure = failWith;
                // The clock now stands where it was set.
                if (failure < 0)
                    f->now = QDateTime(date, QTime(hour, minute, second, ms));
            },
            Qt::BlockingQueuedConnection);
        if (failure >= 0)
            throw StationError(SystemClock::systemErrorText(failure));
    });
    newWindow();
}

// The window goes first, while its station still exists. The setter writes to f->now, so it is
// taken out before f is released.
void TestClockDialog::cleanup() {
    window.reset();
    SystemClock::setSetterForTesting(nullptr);
    f.reset();
}

void TestClockDialog::withDialog(const std::function<void(TFdatum&)>& inside) {
    QSignalSpy loaded(window.get(), &TFmain::loadEnded);
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    TFdatum* dialog = window->clockDialog();
    QVERIFY(dialog && dialog->isVisible() && dialog->isModal());
    inside(*dialog);
    // "Setzen" closes it once the clock is set; anything else is left with "Abbruch".
    if (dialog->isVisible() && !dialog->setting())
        dialog->reject();
    // The window loads once it has closed.
    QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, 60000));
    QVERIFY(!window->clockDialog()->isVisible());
}

void TestClockDialog::layout() {
    withDialog([](TFdatum& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Datum und Uhrzeit"));
        // 199 x 152 outside, and wider where the title needs it: its whole
        // title stands in a desktop's title bar. A fixed size, nothing to
        // maximise or minimise.
        QCOMPARE(d.frameGeometry().height(), 152);
        QVERIFY2(d.frameGeometry().width() >= 199, qPrintable(QString::number(d.frameGeometry().width())));
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!d.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(d.Label2->geometry().right() < d.Stunde->x());
        QVERIFY(d.datum->calendarPopup());
        QCOMPARE(d.datum->displayFormat(), QStringLiteral("dd.MM.yyyy"));
        QVERIFY(d.Button1->isDefault());
        QCOMPARE(d.std->upButton()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(d.min->downButton()->focusPolicy(), Qt::NoFocus);
        // Tab: datum, Stunde, Minute, Setzen, Abbruch; the arrows take no focus.
        QList<QWidget*> chain;
        QWidget* current = d.datum;
        do {
            if (current->focusPolicy() & Qt::TabFocus && current->isVisibleTo(&d) &&
                current->window() == &d && !chain.contains(current) &&
                !qobject_cast<QDateEdit*>(current->parentWidget()))
                chain.append(current);
            current = current->nextInFocusChain();
        } while (current != d.datum);
        QCOMPARE(chain, (QList<QWidget*>{d.datum, d.Stunde, d.Minute, d.Button1, d.Button2}));
    });
}

// The arrows join their fields without a gap: Stunde ends at 60 + 25 = 85, where std begins, and
// Minute at 115 + 25 = 140, where min begins. The right edge of min, 140 + 16 = 156, is also that
// of the date field, 60 + 96.
void TestClockDialog::controls_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry"); // an empty size: as wide as its text
    QTest::newRow("Label1") << QStringLiteral("Label1") << QStringLiteral("Datum") << QRect(10, 25, 0, 0);
    QTest::newRow("Label2") << QStringLiteral("Label2") << QStringLiteral("Uhrzeit") << QRect(10, 55, 0, 0);
    QTest::newRow("datum") << QStringLiteral("datum") << QString() << QRect(60, 25, 96, 21);
    QTest::newRow("Stunde") << QStringLiteral("Stunde") << QString() << QRect(60, 50, 25, 21);
    QTest::newRow("std") << QStringLiteral("std") << QString() << QRect(85, 50, 16, 21);
    QTest::newRow("Minute") << QStringLiteral("Minute") << QString() << QRect(115, 50, 25, 21);
    QTest::newRow("min") << QStringLiteral("min") << QString() << QRect(140, 50, 16, 21);
    QTest::newRow("Button1") << QStringLiteral("Button1") << QStringLiteral("Setzen")
                             << QRect(10, 85, 75, 25);
    QTest::newRow("Button2") << QStringLiteral("Button2") << QStringLiteral("Abbruch")
                             << QRect(95, 85, 75, 25);
}

void TestClockDialog::controls() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    // The widget is looked up by its object name, so each name in the table must match the
    // objectName the dialog gives that control.
    withDialog([&](TFdatum& d) { CompareControl(d.findChild<QWidget*>(control), text, geometry, 0); });
}

// The time fields show plain numbers without a leading zero: 14:05:42 appears as "14" and "5". The
// date field does pad its parts.
void TestClockDialog::firstOpeningShowsNow() {
    f->now = QDateTime(QDate(2024, 3, 8), QTime(14, 5, 42));
    withDialog([](TFdatum& d) {
        QCOMPARE(d.datum->date(), QDate(2024, 3, 8));
        QCOMPARE(d.Stunde->text(), QStringLiteral("14"));
        QCOMPARE(d.Minute->text(), QStringLiteral("5"));
        QCOMPARE(d.datum->text(), QStringLiteral("08.03.2024"));
    });
}

void TestClockDialog::setzenHandsOverPickedTime() {
    f->now = QDateTime(QDate(2024, 3, 8), QTime(10, 15, 42));
    withDialog([](TFdatum& d) { QTest::mouseClick(d.Button1, Qt::LeftButton); });
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].date, QDate(2024, 3, 8));
    QCOMPARE(calls[0].hour, 10);
    QCOMPARE(calls[0].minute, 15);
    // The dialog picks whole minutes. Opened at 10:15:42 and confirmed unchanged, it sets
    // 10:15:00.000, which puts the clock back by 42 seconds.
    QCOMPARE(calls[0].second, 0);
    QCOMPARE(calls[0].millisecond, 0);
    QCOMPARE(f->messages.size(), 1);
    QCOMPARE(f->messages[0].first, Messages::Kind::Plain);
    QCOMPARE(f->messages[0].second, QStringLiteral("Systemzeit wurde erfolgreich geändert!"));
    QCOMPARE(f->titles[0], QStringLiteral("garderobe"));
    QCOMPARE(window->clockDialog()->result(), int(QDialog::Accepted));
    // The window reloaded at the new time.
    QCOMPARE(window->lzeit->text(), QStringLiteral("Freitag 08.03.2024 10:15:00"));
}

// The recording setter moves f->now only on success, so after the refusal the window has to show
// the station's old time and not the 9 typed into the hour field.
void TestClockDialog::setzenFailureShowsSystemText() {
    failWith = EPERM;
    const QDateTime before = f->now;
    withDialog([](TFdatum& d) {
        d.Stunde->setText(QStringLiteral("9"));
        QTest::keyClick(d.Stunde, Qt::Key_Return); // Enter presses "Setzen"
    });
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].hour, 9);
    // The full stop after the system's text is added on the way to the message; systemErrorText()
    // itself ends without one, as the check for code 0 below shows.
    QCOMPARE(f->errors(), QStringList{QStringLiteral("Systemfehler.  Code: 1.\n%1.")
                                          .arg(QString::fromLocal8Bit(std::strerror(EPERM)))});
    // Accepted says that "Setzen" was carried out, not that the clock was set. The failure is told
    // by the message alone.
    QCOMPARE(window->clockDialog()->result(), int(QDialog::Accepted));
    QCOMPARE(f->now, before);
    QCOMPARE(window->lzeit->text(), QStringLiteral("Freitag 08.03.2024 14:05:09"));
    QCOMPARE(SystemClock::systemErrorText(0),
             QStringLiteral("Ein Aufruf einer Betriebssystemfunktion ist fehlgeschlagen"));
}

void TestClockDialog::abbruchAndEscapeReload_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("Abbruch") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
}

void TestClockDialog::abbruchAndEscapeReload() {
    QFETCH(int, way);
    // Written after init() has built the window, which therefore has not read it yet. The 41 and
    // the time 14:07:09 (14:05:09 plus 120 s) expected below must be picked up after the dialog
    // closes.
    StationFixture::write(f->iniPath, "[Ticket]\r\nTag=08.03.2024\r\nNr=41\r\n");
    f->now = f->now.addSecs(120);
    withDialog([way](TFdatum& d) {
        if (way == 0)
            QTest::mouseClick(d.Button2, Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(d.Stunde, Qt::Key_Escape);
        else
            d.close();
    });
    QVERIFY(calls.isEmpty());
    QCOMPARE(window->clockDialog()->result(), int(QDialog::Rejected));
    QCOMPARE(window->lzeit->text(), QStringLiteral("Freitag 08.03.2024 14:07:09"));
    QCOMPARE(window->lnr->text(), QStringLiteral("41"));
    QVERIFY(f->messages.isEmpty());
}

void TestClockDialog::laterOpeningShowsWhatWasLeft() {
    withDialog([](TFdatum& d) {
        d.datum->setDate(QDate(2024, 1, 2));
        d.Stunde->setText(QStringLiteral("7"));
        d.Minute->setText(QStringLiteral("30"));
        QTest::mouseClick(d.Button2, Qt::LeftButton);
    });
    TFdatum* first = window->clockDialog();
    f->now = QDateTime(QDate(2024, 5, 5), QTime(18, 0));
    withDialog([](TFdatum& d) {
        QCOMPARE(d.datum->date(), QDate(2024, 1, 2));
        QCOMPARE(d.Stunde->text(), QStringLiteral("7"));
        QCOMPARE(d.Minute->text(), QStringLiteral("30"));
    });
    QCOMPARE(window->clockDialog(), first);
}

void TestClockDialog::newDateRestartsNumbering() {
    StationFixture::write(f->iniPath, "[Ticket]\r\nTag=08.03.2024\r\nNr=41\r\n[08.03.2024]\r\nNr=41\r\n");
    newWindow();
    QCOMPARE(window->lnr->text(), QStringLiteral("41"));
    withDialog([](TFdatum& d) {
        d.datum->setDate(QDate(2024, 3, 9));
        QTest::mouseClick(d.Button1, Qt::LeftButton);
    });
    QCOMPARE(window->lnr->text(), QStringLiteral("0"));
    QVERIFY(pressAndWaitForIssue(*window));
    QCOMPARE(window->lnr->text(), QStringLiteral("1"));
    QCOMPARE(StationFixture::read(f->iniPath),
             QByteArray("[Ticket]\r\nTag=09.03.2024\r\nNr=1\r\n[08.03.2024]\r\nNr=41\r\n"
                        "[09.03.2024]\r\nNr=1\r\n"));
    // Back to the day of the last issue: that day's sequence goes on.
    withDialog([](TFdatum& d) {
        d.datum->setDate(QDate(2024, 3, 9));
        QTest::mouseClick(d.Button1, Qt::LeftButton);
    });
    QCOMPARE(window->lnr->text(), QStringLiteral("1"));
}

void TestClockDialog::timeFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    // The dialog opens at 10:15; a refused entry leaves the field's time.
    QTest::newRow("hour 23 accepted") << QStringLiteral("Stunde") << QStringLiteral("23") << 23 << 15;
    QTest::newRow("hour 0 accepted") << QStringLiteral("Stunde") << QStringLiteral("0") << 0 << 15;
    QTest::newRow("hour 24 refused") << QStringLiteral("Stunde") << QStringLiteral("24") << 10 << 15;
    QTest::newRow("hour 99 refused") << QStringLiteral("Stunde") << QStringLiteral("99") << 10 << 15;
    QTest::newRow("hour letters refused") << QStringLiteral("Stunde") << QStringLiteral("ab") << 10 << 15;
    QTest::newRow("hour empty refused") << QStringLiteral("Stunde") << QString() << 10 << 15;
    QTest::newRow("hour -1 refused") << QStringLiteral("Stunde") << QStringLiteral("-1") << 10 << 15;
    QTest::newRow("minute 59 accepted") << QStringLiteral("Minute") << QStringLiteral("59") << 10 << 59;
    QTest::newRow("minute 60 refused") << QStringLiteral("Minute") << QStringLiteral("60") << 10 << 15;
    QTest::newRow("minute letters refused") << QStringLiteral("Minute") << QStringLiteral("x") << 10 << 15;
}

// A refused entry does not stop "Setzen": the setter is still called once, with the last valid
// value of that field. Typing "24" as the hour at 10:15 sets 10:15, while "23" sets 23:15.
void TestClockDialog::timeFields() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, hour);
    QFETCH(int, minute);
    f->now = QDateTime(QDate(2024, 3, 8), QTime(10, 15));
    withDialog([&](TFdatum& d) {
        auto* edit = d.findChild<QLineEdit*>(field);
        QVERIFY(edit);
        edit->clear();
        // For the row with an empty text no key is sent, so the field stays cleared and counts as
        // refused.
        QTest::keyClicks(edit, typed);
        QTest::mouseClick(d.Button1, Qt::LeftButton);
    });
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls[0].hour, hour);
    QCOMPARE(calls[0].minute, minute);
}

// Both fields start one step below their upper end, so the first click reaches it and the second
// must change nothing: 22 goes to 23 and stays, 58 goes to 59 and stays. There is no wrap to 0,
// nor from 0 to the top.
void TestClockDialog::arrowsStopAtEnds() {
    f->now = QDateTime(QDate(2024, 3, 8), QTime(22, 58));
    withDialog([](TFdatum& d) {
        QTest::mouseClick(d.std->upButton(), Qt::LeftButton);
        QCOMPARE(d.Stunde->text(), QStringLiteral("23"));
        QTest::mouseClick(d.std->upButton(), Qt::LeftButton);
        QCOMPARE(d.Stunde->text(), QStringLiteral("23"));
        QTest::mouseClick(d.min->upButton(), Qt::LeftButton);
        QTest::mouseClick(d.min->upButton(), Qt::LeftButton);
        QCOMPARE(d.Minute->text(), QStringLiteral("59"));
        // Puts the arrows at the lower end directly, which also gives the field the last valid
        // value, 0, that the check with "99" further down starts from.
        d.std->setPosition(0);
        QTest::mouseClick(d.std->downButton(), Qt::LeftButton);
        QCOMPARE(d.Stunde->text(), QStringLiteral("0"));
        d.min->setPosition(0);
        QTest::mouseClick(d.min->downButton(), Qt::LeftButton);
        QCOMPARE(d.Minute->text(), QStringLiteral("0"));
        // A refused text: the arrow steps from the last valid value.
        d.Stunde->setText(QStringLiteral("99"));
        // Steps from 0, the last valid hour, to 1. The refused 99 is neither counted on nor cut
        // down to 23.
        QTest::mouseClick(d.std->upButton(), Qt::LeftButton);
        QCOMPARE(d.Stunde->text(), QStringLiteral("1"));
    });
}

void TestClockDialog::upAndDownKeysStep() {
    f->now = QDateTime(QDate(2024, 3, 8), QTime(10, 15));
    withDialog([](TFdatum& d) {
        QTest::keyClick(d.Stunde, Qt::Key_Up);
        QCOMPARE(d.Stunde->text(), QStringLiteral("11"));
        QTest::keyClick(d.Minute, Qt::Key_Down);
        QCOMPARE(d.Minute->text(), QStringLiteral("14"));
        // Checks that the stepped values are also handed over and not merely shown in the fields.
        QTest::mouseClick(d.Button1, Qt::LeftButton);
    });
    QCOMPARE(calls[0].hour, 11);
    QCOMPARE(calls[0].minute, 14);
}

// Runs the real call in a child process that lacks the right to set the clock, so that the system
// refuses it and this machine's clock stays as it is. setpriv takes the right out of the
// inheritable and the bounding set, so a program started from there cannot gain it again, even
// under root.
void TestClockDialog::realCallWithoutTheRight() {
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        QSKIP("setpriv is missing (util-linux)");
    // The helper without the right scripts/kalvo.sh may have given the build's.
    const QTemporaryDir folder;
    const QString helper = CopyWithoutFileRights(QStringLiteral(SETCLOCK_PATH), folder);
    QVERIFY(!helper.isEmpty());
    QProcess child;
    child.start(setpriv, {QStringLiteral("--inh-caps=-sys_time"), QStringLiteral("--bounding-set=-sys_time"),
                          QStringLiteral(CLOCKCALL_PATH), helper});
    QVERIFY(child.waitForFinished(30000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    // This is the bare error text, without the full stop that the dialog's message has.
    QCOMPARE(output, QStringLiteral("Systemfehler.  Code: %1.\n%2")
                         .arg(EPERM)
                         .arg(QString::fromLocal8Bit(std::strerror(EPERM))));
    QCOMPARE(child.exitCode(), 1);
}

void TestClockDialog::dialogHandsOverToTheHelper_data() {
    QTest::addColumn<QByteArray>("answer"); // what the stand-in helper prints
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("present");
    QTest::addColumn<int>("code"); // the code the dialog shows; 0: the clock was set
    QTest::newRow("set") << QByteArray() << 0 << true << 0;
    QTest::newRow("not permitted") << QByteArray("1") << 1 << true << int(EPERM);
    QTest::newRow("arguments refused") << QByteArray("22") << 1 << true << int(EINVAL);
    QTest::newRow("failed without a code") << QByteArray() << 3 << true << -1;
    // Here no script is written at all, so the error comes from the attempt to start the program.
    QTest::newRow("helper missing") << QByteArray() << 0 << false << int(ENOENT);
}

void TestClockDialog::dialogHandsOverToTheHelper() {
    QFETCH(QByteArray, answer);
    QFETCH(int, exitCode);
    QFETCH(bool, present);
    QFETCH(int, code);
    // A stand-in for the helper that notes what it was given: the real one
    // would move this machine's clock.
    const QString helper = f->dir.filePath(QStringLiteral("garderobe-setclock"));
    const QString given = f->dir.filePath(QStringLiteral("given"));
    if (present) {
        // The shell's printf repeats its format for each argument, so the file shows how the
        // arguments were divided: two of them give "2024-02-29|09:05|", and a third would add
        // another part.
        QVERIFY(writeBytes(helper, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + QFile::encodeName(given) +
                                       "'\necho " + answer + "\nexit " + QByteArray::number(exitCode) +
                                       "\n"));
        QVERIFY(QFile::setPermissions(helper, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    // Without the recording setter the dialog's request goes to the helper program, here the
    // script just written.
    SystemClock::setSetterForTesting(nullptr);
    SystemClock::setHelperPathForTesting(helper);
    // The minute field shows "5" for this time, but the helper must be given the padded "09:05".
    // The 42 seconds are not passed on.
    f->now = QDateTime(QDate(2024, 3, 8), QTime(9, 5, 42));
    withDialog([](TFdatum& d) {
        d.datum->setDate(QDate(2024, 2, 29));
        QTest::mouseClick(d.Button1, Qt::LeftButton);
    });
    SystemClock::setHelperPathForTesting(QString());
    if (present)
        QCOMPARE(fileBytes(given), QByteArray("2024-02-29|09:05|"));
    if (code == 0) {
        QCOMPARE(f->messages.size(), 1);
        QCOMPARE(f->messages[0].first, Messages::Kind::Plain);
        QCOMPARE(f->messages[0].second, QStringLiteral("Systemzeit wurde erfolgreich geändert!"));
    } else if (code < 0) {
        QCOMPARE(f->errors(),
                 QStringList{QStringLiteral("Ein Aufruf einer Betriebssystemfunktion ist fehlgeschlagen.")});
    } else if (!present) {
        // The operator hears which program is missing, not a bare code.
        QCOMPARE(f->errors(),
                 QStringList{QStringLiteral("Das Programm %1, das die Uhr stellt, kann nicht gestartet "
                                            "werden (Systemfehler.  Code: %2: %3). Die Uhr wurde nicht "
                                            "gestellt.")
                                 .arg(helper)
                                 .arg(code)
                                 .arg(QString::fromLocal8Bit(std::strerror(code)))});
    } else {
        QCOMPARE(f->errors(), QStringList{QStringLiteral("Systemfehler.  Code: %1.\n%2.")
                                              .arg(code)
                                              .arg(QString::fromLocal8Bit(std::strerror(code)))});
    }
    QCOMPARE(window->clockDialog()->result(), int(QDialog::Accepted));
}

void TestClockDialog::helperGetsOnlyTheTimeZone() {
    // The helper holds the right to set the clock: nothing of Kalvo's
    // environment but the time zone reaches it.
    const QString helper = f->dir.filePath(QStringLiteral("garderobe-setclock"));
    const QString given = f->dir.filePath(QStringLiteral("environment"));
    // env is called by its full path, as the script cannot count on a PATH being handed to it.
    QVERIFY(writeBytes(helper, "#!/bin/sh\n/usr/bin/env > '" + QFile::encodeName(given) + "'\n"));
    QVERIFY(QFile::setPermissions(helper, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // A null result means that the variable was not set at all, as opposed to set but empty, so
    // the old state can be restored exactly.
    const QByteArray zoneBefore = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // A marker variable of this process that must not turn up in the helper's environment. The
    // loader does not act on it, since it knows only the name LD_PRELOAD.
    qputenv("LD_PRELOAD_IN_TEST", "x");
    SystemClock::setSetterForTesting(nullptr);
    SystemClock::setHelperPathForTesting(helper);
    withDialog([](TFdatum& d) { QTest::mouseClick(d.Button1, Qt::LeftButton); });
    // The path and the variables are put back before the first check, because a failed check
    // leaves the function at once and would pass them on to later tests.
    SystemClock::setHelperPathForTesting(QString());
    qunsetenv("LD_PRELOAD_IN_TEST");
    if (zoneBefore.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zoneBefore);
    // The last line ends in a newline, so the split gives an empty piece at the end, which the
    // loop below lets pass.
    const QList<QByteArray> lines = fileBytes(given).split('\n');
    QVERIFY(lines.contains("TZ=Europe/Berlin"));
    for (const QByteArray& line : lines) {
        // The shell adds its own few (PWD, SHLVL, _); none of Kalvo's.
        QVERIFY2(line.isEmpty() || line.startsWith("TZ=") || line.startsWith("PWD=") ||
                     line.startsWith("SHLVL=") || line.startsWith("_="),
                 line.constData());
    }
}

void TestClockDialog::hungHelperIsEnded_data() {
    QTest::addColumn<QByteArray>("script");
    // exec replaces the shell by sleep, so ending the helper's process ends the sleep itself and
    // leaves no child running.
    QTest::newRow("never answers") << QByteArray("#!/bin/sh\nexec sleep 600\n");
    // With its output closed, the helper looks finished to a reader although it still runs, so the
    // time limit must also cover the wait for its end.
    QTest::newRow("closes its output, then hangs") << QByteArray("#!/bin/sh\nexec >&-\nexec sleep 600\n");
}

void TestClockDialog::hungHelperIsEnded() {
    QFETCH(QByteArray, script);
    // A helper that never ends is ended after its time: the dialog does
    // not wait for ever, the window answers meanwhile, and the operator
    // hears which program it was.
    const QString helper = f->dir.filePath(QStringLiteral("garderobe-setclock"));
    QVERIFY(writeBytes(helper, script));
    QVERIFY(QFile::setPermissions(helper, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    SystemClock::setSetterForTesting(nullptr);
    SystemClock::setHelperPathForTesting(helper);
    SystemClock::setHelperWaitForTesting(1000);
    bool answered = false;
    withDialog([&](TFdatum& d) {
        QTest::mouseClick(d.Button1, Qt::LeftButton);
        WindowThreadTicks ticks([&d] { return d.setting(); });
        answered = ticks.ranOn();
    });
    SystemClock::setHelperPathForTesting(QString());
    SystemClock::setHelperWaitForTesting(5000);
    QVERIFY2(answered, "the window thread stood still while the helper ran");
    QCOMPARE(f->errors(),
             QStringList{QStringLiteral("Das Programm %1, das die Uhr stellt, hat nach 1 s nicht "
                                        "geantwortet und wurde beendet.")
                             .arg(helper)});
}

void TestClockDialog::tabKeys_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("to");
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    QTest::newRow("datum Tab") << "datum" << int(Qt::Key_Tab) << none << "Stunde";
    QTest::newRow("Stunde Tab") << "Stunde" << int(Qt::Key_Tab) << none << "Minute";
    QTest::newRow("Minute Tab") << "Minute" << int(Qt::Key_Tab) << none << "Button1";
    QTest::newRow("Button1 Tab") << "Button1" << int(Qt::Key_Tab) << none << "Button2";
    QTest::newRow("Button2 Tab") << "Button2" << int(Qt::Key_Tab) << none << "datum";
    // Qt reports Shift+Tab as the key Backtab together with the Shift modifier, so these rows need
    // both values.
    QTest::newRow("datum Shift+Tab") << "datum" << int(Qt::Key_Backtab) << shift << "Button2";
    QTest::newRow("Stunde Shift+Tab") << "Stunde" << int(Qt::Key_Backtab) << shift << "datum";
    QTest::newRow("Button1 Shift+Tab") << "Button1" << int(Qt::Key_Backtab) << shift << "Minute";
}

void TestClockDialog::tabKeys() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, to);
    withDialog([&](TFdatum& d) {
        // The modal dialog has the keyboard, as on a desktop.
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        const QDate date = d.datum->date();
        auto* start = d.findChild<QWidget*>(from);
        QVERIFY(start);
        start->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), start);
        // One Tab must leave the date field as a whole, although a QDateEdit can use Tab to go
        // from day to month to year. The date is compared afterwards to show that leaving the
        // field did not change it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), to);
        QCOMPARE(d.datum->date(), date);
    });
}

// If Tab only went on to the month, the 5 would turn the date into May. It has to land in the hour
// field and replace the 14 there, not follow it, and the arrows' position has to take over the
// typed value.
void TestClockDialog::tabThenDigitKeepsDate() {
    f->now = QDateTime(QDate(2024, 3, 8), QTime(14, 5, 42));
    withDialog([](TFdatum& d) {
        // The modal dialog has the keyboard, as on a desktop.
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.datum->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
        QCOMPARE(d.datum->date(), QDate(2024, 3, 8));
        QCOMPARE(d.Stunde->text(), QStringLiteral("5"));
        QCOMPARE(d.std->position(), 5);
    });
}

// Creates the QApplication whose thread is the window thread that the recording setter calls back
// to. The class with Q_OBJECT is defined in a .cpp file, so its generated code has to be included
// after it.
QTEST_MAIN(TestClockDialog)
#include "tst_clock_dialog.moc"
