#include "ControlLayout.h"
#include "FileLock.h"
#include "FindBar.h"
#include "ListingText.h"
#include "OstrimFixture.h"
#include "Overview.h"
#include "OverviewPage.h"
#include "PinCodec.h"
#include "PinEntry.h"
#include "PrintGate.h"
#include "TicketStore.h"
#include "UiFonts.h"
#include "WindowThreadTicks.h"

#include "DatePicker.h"
#include "RegionalDate.h"

#include "TextArea.h"
#include "TextPane.h"

#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <numeric>
#include <optional>

#include <QToolButton>
#include <sys/stat.h>

class TestOstrimWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first init(), so the substitutes are in place for each window built
    // here. Several tests compare font sizes in pixels and painted text.
    void initTestCase() { InstallFontSubstitutes(); }
    void init();
    void cleanup();

    // logon
    void defaultPinAccepted_data();
    void defaultPinAccepted();
    void storedPinExpected();
    void wrongEntries_data();
    void wrongEntries();
    void manyWrongTriesThenRight();
    void enterActsAsOk();
    void cancelEndsProgram_data();
    void cancelEndsProgram();
    void loeschenEmptiesField();
    void keypadAppendsAtEnd();
    void lettersTypedOnKeyboard();
    void logonLayout();
    void logonControls_data();
    void logonControls();

    // evaluation window
    void windowLayout();
    void windowControls_data();
    void windowControls();
    void startListsToday();
    void storeThatIsNoFile();
    void presets_data();
    void presets();
    void yesterdayOnNewYear();
    void sameDaysUnderEveryRegionalSetting_data();
    void sameDaysUnderEveryRegionalSetting();
    void oneDateFormatOnTheScreen_data();
    void oneDateFormatOnTheScreen();
    void numbersInTheOtherTexts_data();
    void numbersInTheOtherTexts();
    void todayPicksUpNewTickets();
    void pickerChangeRebuilds();
    void rawLogAndBack();
    void rawLogOpenError();

    // PIN change
    void pinEntryDialog();
    void pinChange_data();
    void pinChange();
    void windowAnswersWhilePinWaitsForTheLock();
    void enterPressesFocusedButton_data();
    void enterPressesFocusedButton();
    void dateFieldsShowTheirWholeText();
    void enterPressesMainWindowButton_data();
    void enterPressesMainWindowButton();
    void tabKeys_data();
    void tabKeys();
    void typedDate_data();
    void typedDate();

private:
    // Builds the text expected in the window around the given day lines. An empty list stands for
    // a period without tickets. Callers join the result with a line feed because toPlainText()
    // returns one string.
    static QStringList listing(const QStringList& dayLines) { return expectedListing(dayLines); }
    std::unique_ptr<Tfauswertung> loggedIn();
    // "P", the entry answered (OK or Abbrechen), waited for until the change has ended.
    void changePin(Tfauswertung& window, const QString& entered, bool confirmed);
    void storePin(const QString& pin);

    // Exists only between init() and cleanup(), so a _data function, which Qt Test runs before
    // init(), must not touch it. Rows that need the store's path carry a placeholder instead, as
    // in pinChange_data().
    std::unique_ptr<StationFixture> f;
};

void TestOstrimWindow::init() {
    f = std::make_unique<StationFixture>();
    QCoreApplication::setApplicationName(QStringLiteral("Ostrim"));
}

// Called after a failed test too. The windows are locals of the test functions, so they are
// already destroyed when the fixture goes.
void TestOstrimWindow::cleanup() {
    f.reset();
}

// Warns instead of checking, because QVERIFY and QCOMPARE expand to a plain return and cannot be
// used in a function that returns a value. The caller gets the window even if the logon failed.
std::unique_ptr<Tfauswertung> TestOstrimWindow::loggedIn() {
    auto window = startOstrim(typePin(Tfauswertung::DefaultPin()));
    if (window->endRequested())
        qWarning("logon with the default PIN failed");
    return window;
}

// Puts a PIN into the store in its encoded form. The tests call it before startOstrim(), so that
// the logon finds it. Later checks decode the stored value rather than compare it with an expected
// encoded text, since the encoding is given a source seeded from the clock.
void TestOstrimWindow::storePin(const QString& pin) {
    TTicketStore(f->iniPath).WritePinValue(TPinCodec::Encode(pin, TPinCodec::ClockSeededSource()));
}

// Stores that hold no usable PIN, from a missing file to a value of five characters. In each of
// them the default PIN has to open the program.
void TestOstrimWindow::defaultPinAccepted_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("no section") << QByteArray("[Ticket]\r\nNr=1\r\n");
    QTest::newRow("no key") << QByteArray("[Option]\r\nother=1\r\n");
    QTest::newRow("empty value") << QByteArray("[Option]\r\nlicense=\r\n");
    QTest::newRow("value too short for a PIN") << QByteArray("[Option]\r\nlicense=12345\r\n");
}

void TestOstrimWindow::defaultPinAccepted() {
    QFETCH(QByteArray, ini);
    // An empty array stands for no file at all, so nothing is written for it. An empty file would
    // be a different case.
    if (!ini.isEmpty())
        StationFixture::write(f->iniPath, ini);
    // The rows of wrongEntries_data() are built around this length: one character added, or only
    // the first three taken.
    QCOMPARE(Tfauswertung::DefaultPin().size(), 4);
    const auto window = startOstrim(typePin(Tfauswertung::DefaultPin()));
    QVERIFY(!window->endRequested());
    QVERIFY(f->messages.isEmpty());
    // Logging on with the default PIN must not store it: the file keeps its bytes. In the row
    // without a file, read() has to give back an empty array.
    QCOMPARE(StationFixture::read(f->iniPath), ini);
}

void TestOstrimWindow::storedPinExpected() {
    storePin(QStringLiteral("4711"));
    // Written as "Option", read as "option".
    QVERIFY(StationFixture::read(f->iniPath).startsWith("[Option]\r\nlicense="));
    auto window = startOstrim(typePin(QStringLiteral("4711")));
    QVERIFY(!window->endRequested());
    // The first window is destroyed before the second logon starts, so only one is alive at a
    // time.
    window.reset();
    // A stored PIN has to replace the default, not stand beside it. That can only be seen if the
    // two differ, hence the condition.
    if (Tfauswertung::DefaultPin() != QStringLiteral("4711")) {
        window = startOstrim(typePin(Tfauswertung::DefaultPin()));
        QVERIFY(window->endRequested());
        QCOMPARE(f->messages.size(), 1);
        QCOMPARE(f->messages[0].second, QStringLiteral("PIN-Fehler"));
    }
}

// Near misses of the default PIN. The logon compares the whole entry: it neither cuts it to four
// characters nor trims a blank. This differs from the PIN change, where the first four characters
// of a longer entry count.
void TestOstrimWindow::wrongEntries_data() {
    QTest::addColumn<QString>("entry");
    QTest::newRow("right four plus one") << Tfauswertung::DefaultPin() + QStringLiteral("0");
    QTest::newRow("empty") << QString();
    QTest::newRow("three of four") << Tfauswertung::DefaultPin().left(3);
    QTest::newRow("with a blank") << Tfauswertung::DefaultPin() + QStringLiteral(" ");
}

void TestOstrimWindow::wrongEntries() {
    QFETCH(QString, entry);
    // The starting value differs from the expected empty text, so the comparison below also proves
    // that the callback ran and read the field.
    QString fieldAfterRefusal = QStringLiteral("not read");
    bool stayedOpen = false;
    // The results are carried out in locals because the dialog can be examined only while the
    // callback runs. After the refused entry the right PIN is given, so the same dialog also shows
    // that a refusal leaves it usable.
    const auto window = startOstrim([&](Tflogon& logon) {
        logon.pinfeld->setText(entry);
        QTest::mouseClick(logon.BitBtn1, Qt::LeftButton);
        stayedOpen = logon.isVisible();
        fieldAfterRefusal = logon.pinfeld->text();
        logon.pinfeld->setText(Tfauswertung::DefaultPin());
        QTest::mouseClick(logon.BitBtn1, Qt::LeftButton);
    });
    QVERIFY(stayedOpen);
    QCOMPARE(fieldAfterRefusal, QString());
    // Only the first of the two clicks on OK may produce a message. Each recorded message is a
    // pair of its kind and its text; the titles are kept in a list of their own.
    QCOMPARE(f->messages.size(), 1);
    QCOMPARE(f->messages[0].first, Messages::Kind::Plain);
    QCOMPARE(f->messages[0].second, QStringLiteral("PIN-Fehler"));
    QCOMPARE(f->titles[0], QStringLiteral("Ostrim"));
    QVERIFY(!window->endRequested());
}

// The number of tries has no limit that 25 refusals would reach. The loop also depends on the
// field being emptied after each refusal: keyClicks() adds to what is there, so otherwise the last
// entry would be "99" followed by the default PIN, and refused.
void TestOstrimWindow::manyWrongTriesThenRight() {
    const auto window = startOstrim([](Tflogon& logon) {
        for (int attempt = 0; attempt < 25; ++attempt) {
            QTest::keyClicks(logon.pinfeld, QStringLiteral("99"));
            QTest::mouseClick(logon.BitBtn1, Qt::LeftButton);
        }
        QTest::keyClicks(logon.pinfeld, Tfauswertung::DefaultPin());
        QTest::mouseClick(logon.BitBtn1, Qt::LeftButton);
    });
    QCOMPARE(f->messages.size(), 25);
    QVERIFY(!window->endRequested());
}

// Return in the field reaches OK because OK is the dialog's default button, which logonLayout()
// checks.
void TestOstrimWindow::enterActsAsOk() {
    const auto window = startOstrim([](Tflogon& logon) {
        QTest::keyClicks(logon.pinfeld, Tfauswertung::DefaultPin());
        QTest::keyClick(logon.pinfeld, Qt::Key_Return);
    });
    QVERIFY(!window->endRequested());
}

// The numbers select the branch in cancelEndsProgram(): 0 clicks the button, 1 presses Escape, and
// anything else closes the dialog. A new way needs a branch there as well.
void TestOstrimWindow::cancelEndsProgram_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("Abbrechen") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
}

void TestOstrimWindow::cancelEndsProgram() {
    QFETCH(int, way);
    const auto window = startOstrim([way](Tflogon& logon) {
        // The right PIN is in the field before the dialog is left, so the test shows that leaving
        // it counts as a refusal even then, and that the entry is not checked on the way out.
        QTest::keyClicks(logon.pinfeld, Tfauswertung::DefaultPin());
        if (way == 0)
            QTest::mouseClick(logon.BitBtn2, Qt::LeftButton);
        else if (way == 1)
            QTest::keyClick(logon.pinfeld, Qt::Key_Escape);
        else
            logon.close();
    });
    QVERIFY(window->endRequested());
    QVERIFY(!window->isVisible());
    QVERIFY(f->messages.isEmpty());
}

void TestOstrimWindow::loeschenEmptiesField() {
    QString afterClear = QStringLiteral("not read");
    const auto window = startOstrim([&](Tflogon& logon) {
        QTest::mouseClick(logon.SpeedButton7, Qt::LeftButton); // 1
        QTest::mouseClick(logon.SpeedButton8, Qt::LeftButton); // 2
        // SpeedButton11 is "Löschen". It has to empty the whole field, both digits, not take back
        // the last one.
        QTest::mouseClick(logon.SpeedButton11, Qt::LeftButton);
        afterClear = logon.pinfeld->text();
        // Each callback in this class ends the dialog itself, here by rejecting it, since the
        // logon is not what is tested.
        logon.reject();
    });
    QCOMPARE(afterClear, QString());
}

void TestOstrimWindow::keypadAppendsAtEnd() {
    storePin(QStringLiteral("1290"));
    QString typed;
    const auto window = startOstrim([&](Tflogon& logon) {
        QTest::keyClicks(logon.pinfeld, QStringLiteral("12"));
        // The caret is moved to the front so that adding at the end and inserting at the caret
        // give different texts. With "12" in the field, the keys 9 and 0 must give "1290";
        // inserted at the caret they would give "9012". The stored PIN is 1290, so the logon
        // confirms the result.
        logon.pinfeld->setCursorPosition(0);
        QTest::mouseClick(logon.SpeedButton3, Qt::LeftButton);  // 9
        QTest::mouseClick(logon.SpeedButton10, Qt::LeftButton); // 0
        typed = logon.pinfeld->text();
        QTest::mouseClick(logon.BitBtn1, Qt::LeftButton);
    });
    QCOMPARE(typed, QStringLiteral("1290"));
    QVERIFY(!window->endRequested());
}

// The keypad offers digits only, but a PIN may hold letters, so the field must accept them from
// the keyboard.
void TestOstrimWindow::lettersTypedOnKeyboard() {
    storePin(QStringLiteral("ab12"));
    const auto window = startOstrim([](Tflogon& logon) {
        QTest::keyClicks(logon.pinfeld, QStringLiteral("ab12"));
        QTest::mouseClick(logon.BitBtn1, Qt::LeftButton);
    });
    QVERIFY(!window->endRequested());
}

void TestOstrimWindow::logonLayout() {
    const auto window = startOstrim([](Tflogon& logon) {
        QCOMPARE(logon.windowTitle(), QStringLiteral("Logon-PIN"));
        QCOMPARE(logon.size(), QSize(279, 232));
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog. The control
        // positions in logonControls_data() are fixed pixels and rely on that.
        QCOMPARE(logon.minimumSize(), logon.maximumSize());
        QVERIFY(logon.BitBtn1->isDefault());
        QVERIFY(!logon.BitBtn1->icon().isNull());
        QVERIFY(!logon.BitBtn2->icon().isNull());
        QCOMPARE(logon.pinfeld->echoMode(), QLineEdit::Password);
        // The style hint is asked for with the field as its widget, because the asterisk is a
        // setting of the style this field uses, not a property of QLineEdit.
        QCOMPARE(
            logon.pinfeld->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, logon.pinfeld),
            int('*'));
        QCOMPARE(logon.pinfeld->text(), QString());
        QCOMPARE(logon.focusWidget(), logon.pinfeld);
        // Keys that take no focus leave it in the PIN field when clicked, so the user can mix
        // keypad and keyboard. It also keeps them out of the tab chain compared below.
        for (QToolButton* key : logon.keypad())
            QCOMPARE(key->focusPolicy(), Qt::NoFocus);
        QCOMPARE(logon.SpeedButton11->focusPolicy(), Qt::NoFocus);
        // enterPressesFocusedButton() counts its Tab presses on this order: one to OK, two to
        // "Abbrechen".
        QCOMPARE(tabChain(logon.pinfeld), (QList<QWidget*>{logon.pinfeld, logon.BitBtn1, logon.BitBtn2}));
        logon.reject();
    });
}

// The keypad is covered by a sample of its keys. SpeedButton1 at (30, 75) and SpeedButton9 at
// (110, 155) lie 80 pixels apart both ways, and SpeedButton10 stands 40 below SpeedButton9's row.
// The texts matter as much as the places, since other tests click a key by its member name and
// count on its digit.
void TestOstrimWindow::logonControls_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("pixelSize"); // 0: the style's
    QTest::newRow("SpeedButton1") << QStringLiteral("SpeedButton1") << QStringLiteral("7")
                                  << QRect(30, 75, 36, 36) << 24;
    QTest::newRow("SpeedButton9") << QStringLiteral("SpeedButton9") << QStringLiteral("3")
                                  << QRect(110, 155, 36, 36) << 24;
    QTest::newRow("SpeedButton10") << QStringLiteral("SpeedButton10") << QStringLiteral("0")
                                   << QRect(30, 195, 36, 36) << 24;
    QTest::newRow("SpeedButton11") << QStringLiteral("SpeedButton11") << QStringLiteral("Löschen")
                                   << QRect(75, 195, 71, 36) << 13;
    QTest::newRow("BitBtn1") << QStringLiteral("BitBtn1") << QStringLiteral("OK") << QRect(155, 75, 120, 35)
                             << 16;
    QTest::newRow("BitBtn2") << QStringLiteral("BitBtn2") << QStringLiteral("Abbrechen")
                             << QRect(155, 115, 120, 35) << 16;
    QTest::newRow("GroupBox1") << QStringLiteral("GroupBox1") << QStringLiteral("PIN")
                               << QRect(25, 5, 121, 66) << 0;
    QTest::newRow("pinfeld") << QStringLiteral("pinfeld") << QString() << QRect(10, 15, 101, 45) << 0;
}

void TestOstrimWindow::logonControls() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(int, pixelSize);
    const auto window = startOstrim([&](Tflogon& logon) {
        // The rows can carry only names, because no dialog exists when they are built; the table
        // turns a name into the live widget. value() gives a null pointer for a name that is not
        // listed, so a new row needs an entry here too.
        const QHash<QString, QWidget*> controls{{QStringLiteral("SpeedButton1"), logon.SpeedButton1},
                                                {QStringLiteral("SpeedButton9"), logon.SpeedButton9},
                                                {QStringLiteral("SpeedButton10"), logon.SpeedButton10},
                                                {QStringLiteral("SpeedButton11"), logon.SpeedButton11},
                                                {QStringLiteral("BitBtn1"), logon.BitBtn1},
                                                {QStringLiteral("BitBtn2"), logon.BitBtn2},
                                                {QStringLiteral("GroupBox1"), logon.GroupBox1},
                                                {QStringLiteral("pinfeld"), logon.pinfeld}};
        CompareControl(controls.value(control), text, geometry, pixelSize);
        logon.reject();
    });
}

// Checks the properties of the evaluation window that a row of windowControls_data() cannot
// express: fixed size, window type, focus rules, fonts, scroll bars, tab order and icon.
void TestOstrimWindow::windowLayout() {
    const auto window = loggedIn();
    QCOMPARE(window->windowTitle(), QStringLiteral("Auswertung"));
    QCOMPARE(window->size(), QSize(262, 360));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    // An ordinary top-level window, not a dialog or tool window, once the other flags are masked
    // out.
    QCOMPARE(window->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(window->von->calendarPopup());
    QCOMPARE(window->von->displayFormat(), QStringLiteral("dd.MM.yyyy"));
    // Clicking a preset or "P" must leave the focus where it was, and Tab must pass these buttons
    // by. The tab chain below therefore does not list them.
    for (QToolButton* flat :
         {window->SpeedButton1, window->SpeedButton2, window->SpeedButton3, window->SpeedButton4}) {
        QVERIFY(flat->autoRaise());
        QCOMPARE(flat->focusPolicy(), Qt::NoFocus);
    }
    QVERIFY(!window->btgo->isVisible());
    QVERIFY(!window->BitBtn1->icon().isNull());
    QCOMPARE(window->pbtprint->iconSize(), QSize(16, 16));
    QCOMPARE(QFontInfo(window->Protokoll->font()).pixelSize(), 16);
    // The text area has two views, an editor and one for long texts, and shows one of them at a
    // time. Both keep the vertical scroll bar in place, so switching does not change the width
    // left for the text.
    QCOMPARE(window->Protokoll->editor()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(window->Protokoll->largeView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!window->Protokoll->editor()->isReadOnly());
    // btgo is never visible, so Tab passes it by. The text area's stop is
    // the view that shows its text.
    QWidget* text = window->Protokoll->currentView();
    // "Übersicht" comes after the listing's own controls.
    QCOMPARE(tabChain(text), (QList<QWidget*>{text, window->von, window->bis, window->pbtprint,
                                              window->BitBtn1, window->btuebersicht}));
    // The program's picture on its windows, at the sizes a desktop shows.
    for (const int size : {16, 32, 48}) {
        const QImage picture = window->windowIcon().pixmap(size, size).toImage();
        QCOMPARE(picture.size(), QSize(size, size));
        // Drawn: the sheet's white and its lines' blue are there.
        QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);
        // The point scales with the picture, with 40 of 48 as the reference row. In whole numbers
        // that is (8, 13) at 16 pixels, (16, 26) at 32 and (24, 40) at 48.
        QVERIFY(picture.pixelColor(size / 2, size * 40 / 48) == QColor(Qt::white));
    }
}

// The places fit the fixed window of 262 by 360: the period box spans the full width, and the text
// area starts at 104 and is 256 high, which ends exactly at 360. Moving one control usually means
// changing its neighbours' rows as well.
void TestOstrimWindow::windowControls_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry"); // an empty size: only the position counts
    QTest::newRow("GroupBox1") << QStringLiteral("GroupBox1") << QStringLiteral("Zeitraum")
                               << QRect(0, 0, 262, 66);
    QTest::newRow("von") << QStringLiteral("von") << QString() << QRect(45, 15, 80, 21);
    QTest::newRow("Label2") << QStringLiteral("Label2") << QStringLiteral("-") << QRect(130, 18, 0, 0);
    QTest::newRow("bis") << QStringLiteral("bis") << QString() << QRect(140, 15, 80, 21);
    QTest::newRow("SpeedButton4") << QStringLiteral("SpeedButton4") << QStringLiteral("P")
                                  << QRect(240, 10, 16, 21);
    QTest::newRow("SpeedButton1") << QStringLiteral("SpeedButton1") << QStringLiteral("Gestern")
                                  << QRect(15, 40, 51, 22);
    QTest::newRow("SpeedButton2") << QStringLiteral("SpeedButton2") << QStringLiteral("Heute")
                                  << QRect(107, 40, 51, 22);
    QTest::newRow("SpeedButton3") << QStringLiteral("SpeedButton3") << QStringLiteral("7 Tage")
                                  << QRect(200, 40, 51, 22);
    QTest::newRow("btgo") << QStringLiteral("btgo") << QStringLiteral("Auswertung") << QRect(5, 70, 81, 25);
    QTest::newRow("BitBtn1") << QStringLiteral("BitBtn1") << QStringLiteral("Protokoll")
                             << QRect(90, 70, 75, 25);
    QTest::newRow("pbtprint") << QStringLiteral("pbtprint") << QStringLiteral("Drucken")
                              << QRect(170, 70, 90, 25);
    QTest::newRow("Protokoll") << QStringLiteral("Protokoll") << QString() << QRect(0, 104, 262, 256);
}

void TestOstrimWindow::windowControls() {
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    const auto window = loggedIn();
    const QHash<QString, QWidget*> controls{{QStringLiteral("GroupBox1"), window->GroupBox1},
                                            {QStringLiteral("von"), window->von},
                                            {QStringLiteral("Label2"), window->Label2},
                                            {QStringLiteral("bis"), window->bis},
                                            {QStringLiteral("SpeedButton4"), window->SpeedButton4},
                                            {QStringLiteral("SpeedButton1"), window->SpeedButton1},
                                            {QStringLiteral("SpeedButton2"), window->SpeedButton2},
                                            {QStringLiteral("SpeedButton3"), window->SpeedButton3},
                                            {QStringLiteral("btgo"), window->btgo},
                                            {QStringLiteral("BitBtn1"), window->BitBtn1},
                                            {QStringLiteral("pbtprint"), window->pbtprint},
                                            {QStringLiteral("Protokoll"), window->Protokoll}};
    // No font size is part of these rows, so 0 is passed, which leaves it to the style as in
    // logonControls_data().
    CompareControl(controls.value(control), text, geometry, 0);
}

// The store holds yesterday's 12 tickets and today's 57. On starting, both pickers stand on today
// and only the 57 are listed, without a button having been pressed.
void TestOstrimWindow::startListsToday() {
    StationFixture::write(f->iniPath, "[07.03.2024]\r\nNr=12\r\n[08.03.2024]\r\nNr=57\r\n");
    const auto window = loggedIn();
    QCOMPARE(window->von->date(), QDate(2024, 3, 8));
    QCOMPARE(window->bis->date(), QDate(2024, 3, 8));
    QCOMPARE(window->iniPath(), f->iniPath);
    QCOMPARE(window->Protokoll->toPlainText(),
             listing({QStringLiteral("  08.03.2024: 57")}).join(QLatin1Char('\n')));
}

void TestOstrimWindow::storeThatIsNoFile() {
    // A FIFO at ticket.ini: nothing waits on it, and the listing names it
    // instead of showing an empty period.
    QCOMPARE(::mkfifo(QFile::encodeName(f->iniPath).constData(), 0666), 0);
    const auto window = loggedIn();
    QVERIFY(!window->endRequested());
    const QString refused =
        QStringLiteral("%1 ist keine gewöhnliche Datei und wird nicht geöffnet.").arg(f->iniPath);
    QCOMPARE(f->errors(), QStringList{refused});
    QTest::mouseClick(window->SpeedButton2, Qt::LeftButton);
    QVERIFY(waitForText(*window));
    QCOMPARE(f->errors(), (QStringList{refused, refused}));
    // Once a store is back, the listing is.
    QVERIFY(QFile::remove(f->iniPath));
    StationFixture::write(f->iniPath, "[08.03.2024]\r\nNr=57\r\n");
    QTest::mouseClick(window->SpeedButton2, Qt::LeftButton);
    QVERIFY(waitForText(*window));
    QCOMPARE(window->Protokoll->toPlainText(),
             listing({QStringLiteral("  08.03.2024: 57")}).join(QLatin1Char('\n')));
}

// "7 Tage" reaches back seven days from today and includes today: 1 to 8 March, eight calendar
// days. Days without tickets get no line, so three lines are expected.
void TestOstrimWindow::presets_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("dayLines");
    QTest::newRow("Gestern") << 1 << QDate(2024, 3, 7) << QDate(2024, 3, 7)
                             << QStringList{QStringLiteral("  07.03.2024: 12")};
    QTest::newRow("Heute") << 2 << QDate(2024, 3, 8) << QDate(2024, 3, 8)
                           << QStringList{QStringLiteral("  08.03.2024: 57")};
    QTest::newRow("7 Tage") << 3 << QDate(2024, 3, 1) << QDate(2024, 3, 8)
                            << QStringList{QStringLiteral("  01.03.2024: 4"),
                                           QStringLiteral("  07.03.2024: 12"),
                                           QStringLiteral("  08.03.2024: 57")};
}

void TestOstrimWindow::presets() {
    QFETCH(int, button);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QStringList, dayLines);
    StationFixture::write(f->iniPath,
                          "[29.02.2024]\r\nNr=2\r\n[01.03.2024]\r\nNr=4\r\n[07.03.2024]\r\nNr=12\r\n"
                          "[08.03.2024]\r\nNr=57\r\n");
    const auto window = loggedIn();
    window->von->setDate(QDate(2023, 1, 1));
    QVERIFY(waitForText(*window));
    window->Protokoll->setPlainText(QStringLiteral("typed"));
    QToolButton* preset = button == 1   ? window->SpeedButton1
                          : button == 2 ? window->SpeedButton2
                                        : window->SpeedButton3;
    QTest::mouseClick(preset, Qt::LeftButton);
    QVERIFY(waitForText(*window));
    QCOMPARE(window->von->date(), first);
    QCOMPARE(window->bis->date(), last);
    QCOMPARE(window->Protokoll->toPlainText(), listing(dayLines).join(QLatin1Char('\n')));
}

void TestOstrimWindow::yesterdayOnNewYear() {
    f->now = QDateTime(QDate(2025, 1, 1), QTime(9, 0));
    StationFixture::write(f->iniPath, "[31.12.2024]\r\nNr=300\r\n");
    const auto window = loggedIn();
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    QVERIFY(waitForText(*window));
    QCOMPARE(window->von->date(), QDate(2024, 12, 31));
    QCOMPARE(window->Protokoll->toPlainText(),
             listing({QStringLiteral("  31.12.2024: 300")}).join(QLatin1Char('\n')));
}

// The locales write the same day in different orders and with different separators. Each row
// carries the name that is passed to setlocale().
void TestOstrimWindow::sameDaysUnderEveryRegionalSetting_data() {
    QTest::addColumn<QByteArray>("locale");
    for (const char* locale :
         {"de_DE.UTF-8", "en_US.UTF-8", "en_GB.UTF-8", "bg_BG.UTF-8", "cs_CZ.UTF-8", "C"})
        QTest::newRow(locale) << QByteArray(locale);
}

void TestOstrimWindow::sameDaysUnderEveryRegionalSetting() {
    // One station's days, read by managers with different regional settings
    // (or one the machine has not generated, which the C library takes as
    // C): every one of them sees the same days with the same tickets, each
    // date in the manager's own format. The 8th holds keys of three
    // accounts' formats (an evening of the old program): one line, all its
    // tickets.
    QFETCH(QByteArray, locale);
    QVERIFY2(std::setlocale(LC_ALL, locale.constData()), "locale missing: run scripts/setup.sh --test");
    StationFixture::write(f->iniPath,
                          "[Ticket]\r\nTag=03/08/24\r\nNr=1\r\n[02.03.2024]\r\nNr=987\r\n"
                          "[05.03.2024]\r\nNr=12\r\n[08.03.2024]\r\nNr=2\r\n[03/08/2024]\r\nNr=2\r\n"
                          "[03/08/24]\r\nNr=1\r\n");
    const auto window = loggedIn();
    QTest::mouseClick(window->SpeedButton3, Qt::LeftButton); // "7 Tage"
    QVERIFY(waitForText(*window));
    const QList<std::pair<QDate, int>> expected{
        {QDate(2024, 3, 2), 987}, {QDate(2024, 3, 5), 12}, {QDate(2024, 3, 8), 5}};
    QStringList dayLines;
    for (const auto& [day, count] : expected)
        dayLines << QStringLiteral("  %1: %2").arg(RegionalDate(day)).arg(count);
    // The American and the C key of the 8th may also be the 3rd of August
    // (French, British): the listing says how it read them.
    for (const auto& [key, count] : {std::pair{"03/08/2024", 2}, std::pair{"03/08/24", 1}})
        dayLines << QStringLiteral("  Nicht eindeutig: [%1] Nr=%2 ist gezählt am %3, kann auch der %4 sein")
                        .arg(QLatin1String(key))
                        .arg(count)
                        .arg(RegionalDate(QDate(2024, 3, 8)), RegionalDate(QDate(2024, 8, 3)));
    const QString text = window->Protokoll->toPlainText();
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QCOMPARE(text, listing(dayLines).join(QLatin1Char('\n')));
}

void TestOstrimWindow::oneDateFormatOnTheScreen_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("shown"); // 8 March 2024 on every part of the screen
    QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << QStringLiteral("08.03.2024");
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << QStringLiteral("03/08/2024");
    QTest::newRow("en_GB (two-digit year in %x)")
        << QByteArray("en_GB.UTF-8") << QStringLiteral("08/03/2024");
    QTest::newRow("bg_BG (blank-padded day in %x)")
        << QByteArray("bg_BG.UTF-8") << QStringLiteral("8.03.2024");
    QTest::newRow("cs_CZ (no padding)") << QByteArray("cs_CZ.UTF-8") << QStringLiteral("8.3.2024");
    QTest::newRow("C") << QByteArray("C") << QStringLiteral("08.03.2024");
}

void TestOstrimWindow::oneDateFormatOnTheScreen() {
    // One screen, one way of writing a day: the date fields, the listing
    // and the overview (heading, busiest day, bar labels) alike, with the
    // year in four digits.
    QFETCH(QByteArray, locale);
    QFETCH(QString, shown);
    QVERIFY2(std::setlocale(LC_ALL, locale.constData()), "locale missing: run scripts/setup.sh --test");
    StationFixture::write(f->iniPath, "[07.03.2024]\r\nNr=12\r\n[08.03.2024]\r\nNr=57\r\n");
    const auto window = loggedIn();
    const QString field = window->von->text();
    const QString listed = window->Protokoll->toPlainText();
    QTest::mouseClick(window->btuebersicht, Qt::LeftButton);
    TOverview* overview = window->overview();
    QVERIFY(overview);
    QSignalSpy figuresShown(overview, &TOverview::figuresShown);
    QVERIFY(!overview->pending() || figuresShown.wait(60000));
    const QStringList figures = OverviewPage::FigureLines(overview->figures());
    const QString dayLabel = overview->figures().bars.front().label;
    QImage page(560, 700, QImage::Format_RGB32);
    QPainter painter(&page);
    const QString heading =
        OverviewPage::Paint(painter, QRectF(page.rect()), overview->figures()).lines.value(0);
    painter.end();
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QCOMPARE(field, shown);
    QCOMPARE(window->bis->text(), shown);
    QCOMPARE(listed, listing({QStringLiteral("  %1: 57").arg(shown)}).join(QLatin1Char('\n')));
    QCOMPARE(heading, QStringLiteral("Übersicht %1 – %1").arg(shown));
    QVERIFY2(figures.contains(QStringLiteral("Stärkster Tag: %1 mit 57 Marken").arg(shown)),
             qPrintable(figures.join(QLatin1Char('|'))));
    // The bar's day and month as the date writes them, the year left out.
    QVERIFY2(shown.startsWith(dayLabel), qPrintable(dayLabel));
}

void TestOstrimWindow::numbersInTheOtherTexts_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("pages"); // 32259 pages
    QTest::addColumn<QString>("line");  // line 1347
    QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8") << QStringLiteral("32.259")
                           << QStringLiteral("1.347");
    QTest::newRow("en_US") << QByteArray("en_US.UTF-8") << QStringLiteral("32,259")
                           << QStringLiteral("1,347");
    // Without a regional setting numbers are German, as the dates are.
    QTest::newRow("C") << QByteArray("C") << QStringLiteral("32.259") << QStringLiteral("1.347");
    QTest::newRow("POSIX") << QByteArray("POSIX") << QStringLiteral("32.259") << QStringLiteral("1.347");
}

void TestOstrimWindow::numbersInTheOtherTexts() {
    // The question before a long printout and the find bar's line write
    // their numbers as the overview does.
    QFETCH(QByteArray, locale);
    QFETCH(QString, pages);
    QFETCH(QString, line);
    QVERIFY2(std::setlocale(LC_ALL, locale.constData()), "locale missing: run scripts/setup.sh --test");
    const QString question = TPrintGate::questionText(32259);
    TFindBar bar;
    bar.showHit(1347);
    const QString where = bar.where->text();
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QCOMPARE(question, QStringLiteral("Der Ausdruck hat %1 Seiten. Drucken?").arg(pages));
    QCOMPARE(where, QStringLiteral("Zeile %1").arg(line));
}

void TestOstrimWindow::todayPicksUpNewTickets() {
    const auto window = loggedIn();
    QCOMPARE(window->Protokoll->toPlainText(), listing({}).join(QLatin1Char('\n')));
    TTicketStore(f->iniPath).WriteIssue(QStringLiteral("08.03.2024"), 1);
    TTicketStore(f->iniPath).WriteIssue(QStringLiteral("08.03.2024"), 2);
    QTest::mouseClick(window->SpeedButton2, Qt::LeftButton);
    QVERIFY(waitForText(*window));
    QCOMPARE(window->Protokoll->toPlainText(),
             listing({QStringLiteral("  08.03.2024: 2")}).join(QLatin1Char('\n')));
}

void TestOstrimWindow::pickerChangeRebuilds() {
    StationFixture::write(f->iniPath, "[06.03.2024]\r\nNr=5\r\n");
    const auto window = loggedIn();
    window->von->setFocus();
    window->von->setDate(QDate(2024, 3, 6));
    QVERIFY(waitForText(*window));
    QCOMPARE(window->Protokoll->toPlainText(),
             listing({QStringLiteral("  06.03.2024: 5")}).join(QLatin1Char('\n')));
    window->bis->setDate(QDate(2024, 3, 5));
    QVERIFY(waitForText(*window));
    QCOMPARE(window->Protokoll->toPlainText(), listing({}).join(QLatin1Char('\n')));
}

void TestOstrimWindow::rawLogAndBack() {
    StationFixture::write(f->logPath, "08.03.2024 14:05:09 1\r\n08.03.2024 14:06:00 2\r\n");
    StationFixture::write(f->iniPath, "[08.03.2024]\r\nNr=2\r\n");
    const auto window = loggedIn();
    QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
    QVERIFY(waitForText(*window));
    QCOMPARE(window->Protokoll->toPlainText(),
             QStringLiteral("08.03.2024 14:05:09 1\n08.03.2024 14:06:00 2"));
    QVERIFY(f->messages.isEmpty());
    window->bis->setDate(QDate(2024, 3, 9));
    QVERIFY(waitForText(*window));
    QCOMPARE(window->Protokoll->toPlainText(),
             listing({QStringLiteral("  08.03.2024: 2")}).join(QLatin1Char('\n')));
}

void TestOstrimWindow::rawLogOpenError() {
    const auto window = loggedIn();
    window->Protokoll->setPlainText(QStringLiteral("typed by hand"));
    QTest::mouseClick(window->BitBtn1, Qt::LeftButton);
    QVERIFY(waitForText(*window));
    QCOMPARE(f->errors(),
             QStringList{QStringLiteral("Datei %1 kann nicht geöffnet werden: Die Datei %1 gibt es nicht.")
                             .arg(f->logPath)});
    QCOMPARE(f->titles.last(), QStringLiteral("Ostrim"));
    QCOMPARE(window->Protokoll->toPlainText(), QStringLiteral("typed by hand"));
    // Typed text lasts until the next rebuild.
    QTest::mouseClick(window->SpeedButton2, Qt::LeftButton);
    QVERIFY(waitForText(*window));
    QCOMPARE(window->Protokoll->toPlainText(), listing({}).join(QLatin1Char('\n')));
}

void TestOstrimWindow::pinEntryDialog() {
    const auto window = loggedIn();
    answerDialog<TPinEntry>([](TPinEntry& entry) {
        QCOMPARE(entry.windowTitle(), QStringLiteral("Neue Pinnummer:"));
        QCOMPARE(entry.prompt->text(), QStringLiteral("Pin"));
        QCOMPARE(entry.entry->text(), QString());
        QCOMPARE(entry.entry->maxLength(), 255);
        QCOMPARE(entry.entry->echoMode(), QLineEdit::Password);
        QCOMPARE(entry.entry->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, entry.entry),
                 int('*'));
        QCOMPARE(entry.okButton->text(), QStringLiteral("OK"));
        QVERIFY(entry.okButton->isDefault());
        QCOMPARE(entry.cancelButton->text(), QStringLiteral("Abbrechen"));
        QTest::keyClick(entry.entry, Qt::Key_Escape);
    });
    QSignalSpy ended(window.get(), &Tfauswertung::pinChangeEnded);
    QTest::mouseClick(window->SpeedButton4, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 60000));
    QVERIFY(f->messages.isEmpty());
}

void TestOstrimWindow::changePin(Tfauswertung& window, const QString& entered, bool confirmed) {
    // setText() lets a row hold characters that a key press would not put into the field, such as
    // a tab, which would move the focus, or a line end, which would press OK.
    answerDialog<TPinEntry>([entered, confirmed](TPinEntry& dialog) {
        // Pasted, as a PIN copied from elsewhere would be.
        dialog.entry->setText(entered);
        QTest::mouseClick(confirmed ? dialog.okButton : dialog.cancelButton, Qt::LeftButton);
    });
    // The spy is connected before the click so that a change ending during the click is not
    // missed. For the same reason the wait looks at the spy's content rather than for a new
    // signal. A cancelled change sends the signal too, so the same wait serves both cases.
    QSignalSpy ended(&window, &Tfauswertung::pinChangeEnded);
    QTest::mouseClick(window.SpeedButton4, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 60000));
}

void TestOstrimWindow::pinChange_data() {
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<bool>("lockLinked"); // a link planted at the store's lock
    QTest::addColumn<QString>("error");   // @store: the store's path
    QTest::addColumn<QString>("pin");     // what the next logon takes
    const QString tooShort =
        QStringLiteral("Die PIN muss mindestens 4 Zeichen haben; sie wurde nicht geändert.");
    // The whole entry is searched for such characters, not only the first four: "9876" with a line
    // end is refused although its first four characters are digits. "987" with a line end has four
    // characters, so it passes the length check and gets this message, not the one about length.
    const QString control = QStringLiteral(
        "Die PIN darf keine Zeilenumbrüche oder Steuerzeichen enthalten; sie wurde nicht geändert.");
    const QString unstorable = QStringLiteral(
        "Die PIN enthält Zeichen, die ticket.ini nicht speichern kann; sie wurde nicht geändert.");
    // The PIN in force before the change. pinChange() stores the same value and takes a row that
    // expects it as one where nothing may be written.
    const QString kept = QStringLiteral("2468");
    QTest::newRow("six digits: the first four count") << "567890" << true << false << QString() << "5678";
    // The final "1" is a literal of its own because a hex escape takes in as many hex digits as
    // follow; written together, \xBC1 would be read as one escape. The umlauts count as one
    // character each, so the entry is exactly four long and is kept whole.
    QTest::newRow("umlauts") << QString::fromUtf8("\xC3\xA4\xC3\xB6\xC3\xBC"
                                                  "1")
                             << true << false << QString()
                             << QString::fromUtf8("\xC3\xA4\xC3\xB6\xC3\xBC"
                                                  "1");
    QTest::newRow("cancelled") << "1111" << false << false << QString() << kept;
    QTest::newRow("empty") << QString() << true << false << tooShort << kept;
    QTest::newRow("three characters") << "123" << true << false << tooShort << kept;
    QTest::newRow("pasted with its line end") << "987\n" << true << false << control << kept;
    QTest::newRow("line end after four digits") << "9876\r\n" << true << false << control << kept;
    QTest::newRow("tab") << "12\t34" << true << false << control << kept;
    QTest::newRow("line separator") << (QStringLiteral("1234") + QChar(0x2028)) << true << false << control
                                    << kept;
    // The emoji lies outside the 16-bit range and takes two QChars, so the entry has a length of
    // five and is not too short. It is refused for what it contains, while the umlauts above are
    // accepted.
    QTest::newRow("emoji") << (QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("123")) << true << false
                           << unstorable << kept;
    QTest::newRow("a link at the store's lock")
        << "1357" << true << true
        << QStringLiteral(
               "In @store kann nicht geschrieben werden: @store.lock ist ein Verweis auf eine andere "
               "Datei; er wird nicht verfolgt.")
        << kept;
}

void TestOstrimWindow::pinChange() {
    QFETCH(QString, entered);
    QFETCH(bool, confirmed);
    QFETCH(bool, lockLinked);
    QFETCH(QString, error);
    QFETCH(QString, pin);
    storePin(QStringLiteral("2468"));
    // Taken before the change, so that a refused or cancelled entry can be shown to leave the file
    // the same byte for byte.
    const QByteArray before = StationFixture::read(f->iniPath);
    auto window = startOstrim(typePin(QStringLiteral("2468")));
    if (lockLinked) {
        // Storing the first PIN may have left a lock file behind, and QFile::link() fails if the
        // name is taken. The link is put in place only after the logon, so it concerns the change
        // alone.
        QFile::remove(f->iniPath + QStringLiteral(".lock"));
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), f->iniPath + QStringLiteral(".lock")));
    }
    changePin(*window, entered, confirmed);
    QCOMPARE(f->errors(), error.isEmpty()
                              ? QStringList()
                              : QStringList{QString(error).replace(QLatin1String("@store"), f->iniPath)});
    QVERIFY(window->isVisible()); // no new logon
    QVERIFY(window->SpeedButton4->isEnabled());
    const QByteArray after = StationFixture::read(f->iniPath);
    // Rows that keep the old PIN must not touch the file at all; writing the same PIN again would
    // be seen here. The others must replace the old value, so the key still occurs only once.
    if (pin == QLatin1String("2468")) {
        QCOMPARE(after, before);
    } else {
        // One line of the PIN, never in the clear.
        QCOMPARE(after.count("license="), 1);
        QVERIFY(!after.contains(entered.toUtf8()));
    }
    // Reads the PIN through the store and the codec, apart from the window, before the logons
    // below try it in use.
    QCOMPARE(TPinCodec::Decode(TTicketStore(f->iniPath).ReadPinValue()), pin);
    window.reset();
    // The next logon takes exactly that PIN.
    if (entered.size() > 4) {
        window = startOstrim(typePin(entered));
        // An entry of more than four characters is not a valid logon, even where its first four
        // became the PIN. After "567890" the full six digits are refused and "5678" is accepted.
        QCOMPARE(window->endRequested(), entered != pin);
    }
    window = startOstrim(typePin(pin));
    QVERIFY(!window->endRequested());
}

void TestOstrimWindow::windowAnswersWhilePinWaitsForTheLock() {
    storePin(QStringLiteral("2468"));
    const auto window = startOstrim(typePin(QStringLiteral("2468")));
    // Kalvo holds the store's lock (an issue on a slow disk).
    auto held = std::make_unique<FileLock::ExclusiveLock>(f->iniPath + QStringLiteral(".lock"), 0);
    QCOMPARE(held->error(), 0);
    answerDialog<TPinEntry>([](TPinEntry& dialog) {
        dialog.entry->setText(QStringLiteral("1357"));
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    });
    QSignalSpy ended(window.get(), &Tfauswertung::pinChangeEnded);
    WindowThreadTicks ticks([&] { return ended.isEmpty(); });
    QTest::mouseClick(window->SpeedButton4, Qt::LeftButton);
    // The window thread goes on while the write waits; "P" cannot start a second one.
    QVERIFY(ticks.ranOn());
    QVERIFY(ended.isEmpty());
    QVERIFY(!window->SpeedButton4->isEnabled());
    // Kalvo lets go: the PIN is written.
    held.reset();
    QVERIFY(QTest::qWaitFor([&] { return !ended.isEmpty(); }, 60000));
    QVERIFY(f->errors().isEmpty());
    QCOMPARE(TPinCodec::Decode(TTicketStore(f->iniPath).ReadPinValue()), QStringLiteral("1357"));
}

// The right PIN is typed in each row, so the outcome depends on the focus alone. On "Abbrechen",
// Return must press that button and not the default one, OK.
void TestOstrimWindow::enterPressesFocusedButton_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("loggedOn");
    QTest::newRow("PIN field") << "pinfeld" << true;
    QTest::newRow("OK") << "OK" << true;
    QTest::newRow("Abbrechen") << "Abbrechen" << false;
}

void TestOstrimWindow::enterPressesFocusedButton() {
    QFETCH(QString, focus);
    QFETCH(bool, loggedOn);
    const auto window = startOstrim([focus](Tflogon& logon) {
        // QApplication::focusWidget() returns null as long as none of the application's windows is
        // active.
        QApplication::setActiveWindow(&logon);
        QTest::keyClicks(logon.pinfeld, Tfauswertung::DefaultPin());
        // Tab on from the field, as a person reaches the buttons.
        const int tabs = focus == QLatin1String("OK") ? 1 : focus == QLatin1String("Abbrechen") ? 2 : 0;
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused == logon.pinfeld ? QStringLiteral("pinfeld")
                                          : qobject_cast<QPushButton*>(focused)->text(),
                 focus);
        QTest::keyClick(focused, Qt::Key_Return);
    });
    QCOMPARE(!window->endRequested(), loggedOn);
    QVERIFY(f->messages.isEmpty());
}

namespace {
// Counts a pixel as ink if it is darker than middle grey, so the pale pixels that smooth the edges
// of letters are left out.
bool isInk(const QImage& image, const QPoint& point) {
    return qGray(image.pixel(point)) < 128;
}

// Where the text drawn alone (`alone`, its ink) stands whole inside `area` of
// the painted image: (nearly) all its ink pixels are ink there too. Null
// where it stands nowhere whole (cut off at an edge, or another text).
std::optional<QPoint> wholeTextAt(const QImage& painted, const QRect& area, const QImage& alone) {
    // The text's ink pixels are collected once and then tried at each place where their bounding
    // box fits into the area.
    QList<QPoint> ink;
    for (int y = 0; y < alone.height(); ++y) {
        for (int x = 0; x < alone.width(); ++x) {
            if (isInk(alone, {x, y}))
                ink.append({x, y});
        }
    }
    // With no ink, none of the pixels could fail to match, and the search would report a text that
    // is not there. The box below also needs a first point.
    if (ink.isEmpty())
        return std::nullopt;
    const QRect inkBox =
        std::accumulate(ink.cbegin(), ink.cend(), QRect(ink.front(), QSize(1, 1)),
                        [](const QRect& box, const QPoint& p) { return box.united(QRect(p, QSize(1, 1))); });
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. In an area with rows 0
    // to 20, a box 9 high may start at rows 0 to 12, because 12 + 9 = 21.
    for (int top = area.top(); top + inkBox.height() <= area.bottom() + 1; ++top) {
        for (int left = area.left(); left + inkBox.width() <= area.right() + 1; ++left) {
            // Moves the corner of the ink box onto the candidate place. The margins of the image
            // with the text alone therefore do not matter.
            const QPoint shift = QPoint(left, top) - inkBox.topLeft();
            qsizetype matching = 0;
            for (const QPoint& point : ink)
                matching += isInk(painted, point + shift) ? 1 : 0;
            // Two percent may be missing, to allow for small differences in drawing: of 200 ink
            // pixels, 196 are enough and 195 are not. Only the text's own pixels are looked at, so
            // other ink nearby, such as the caret, does not count against it.
            if (matching * 100 >= ink.size() * 98)
                return QPoint(left, top);
        }
    }
    return std::nullopt;
}
} // namespace

void TestOstrimWindow::dateFieldsShowTheirWholeText() {
    const auto window = loggedIn();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    for (QDateEdit* picker : {window->von, window->bis}) {
        // The widest date of the format: every digit there.
        picker->setDate(QDate(2026, 12, 28));
        QLineEdit* edit = picker->findChild<QLineEdit*>();
        QVERIFY(edit);
        const QString text = edit->text();
        // The search below is for this exact text, so the field must hold the full four-digit
        // year.
        QCOMPARE(text, QStringLiteral("28.12.2026"));
        // The same text alone, in the field's font.
        QImage alone(200, 40, QImage::Format_RGB32);
        // A new QImage has undefined content. The white ground makes sure that only the text
        // counts as ink.
        alone.fill(Qt::white);
        {
            // The braces end the painter before the image is read. The point given to drawText()
            // is the start of the baseline, so y = 30 leaves room above for the digits and some
            // below.
            QPainter painter(&alone);
            painter.setFont(edit->font());
            painter.setPen(Qt::black);
            painter.drawText(QPoint(10, 30), text);
        }
        // The field as it is painted, its text part without the button, as
        // it stands and with the caret at the end of the text (a field too
        // narrow then moves its text to the left): the whole text there.
        for (const bool caretAtEnd : {false, true}) {
            if (caretAtEnd) {
                picker->setFocus();
                QTest::keyClick(edit, Qt::Key_End);
            }
            // grab() draws the picker itself, so the edit's geometry, which is relative to the
            // picker, can be used directly as an area of this picture.
            const QImage painted = picker->grab().toImage();
            // Clear of the button: two pixels between the text and the field's end.
            QVERIFY2(
                wholeTextAt(painted, edit->geometry().adjusted(0, 0, -2, 0), alone),
                qPrintable(QStringLiteral("%1%2: \"%3\" not whole in the field")
                               .arg(picker->objectName(),
                                    caretAtEnd ? QStringLiteral(", caret at the end") : QString(), text)));
        }
        // And the drop-down button still there beside it.
        QStyleOptionComboBox option;
        // With its calendar popup the picker is laid out like a combo box, so the style is asked
        // where it would put a combo box's arrow in a widget of this size and state.
        option.initFrom(picker);
        option.editable = true;
        const QRect arrow =
            picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, picker);
        // The arrow must be at least 12 pixels wide and may start no further left than the last
        // pixel column of the text field. A field widened at the button's expense fails here.
        QVERIFY2(arrow.width() >= 12 && arrow.left() > edit->geometry().right() - 1,
                 qPrintable(QStringLiteral("arrow %1 wide at %2").arg(arrow.width()).arg(arrow.left())));
    }
}

// The tab counts follow the order in windowLayout(): from the text area, von is 1, bis 2,
// "Drucken" 3, "Protokoll" 4 and "Übersicht" 5. The two Enter keys are separate rows because Qt
// reports them as different keys.
void TestOstrimWindow::enterPressesMainWindowButton_data() {
    QTest::addColumn<int>("tabs"); // from the text area, as a person reaches the button
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("keypad");
    QTest::newRow("Protokoll, Enter") << 4 << "Protokoll" << false;
    QTest::newRow("Protokoll, keypad Enter") << 4 << "Protokoll" << true;
    QTest::newRow("Übersicht, Enter") << 5 << "Übersicht" << false;
    QTest::newRow("Übersicht, keypad Enter") << 5 << "Übersicht" << true;
}

void TestOstrimWindow::enterPressesMainWindowButton() {
    QFETCH(int, tabs);
    QFETCH(QString, button);
    QFETCH(bool, keypad);
    StationFixture::write(f->logPath, "08.03.2024 14:05:09 1\r\n");
    const auto window = loggedIn();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->Protokoll->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < tabs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    QVERIFY(focused);
    QCOMPARE(focused->text().remove(QLatin1Char('&')), button);
    QSignalSpy pressed(focused, &QPushButton::clicked);
    QTest::keyClick(focused, keypad ? Qt::Key_Enter : Qt::Key_Return,
                    keypad ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(pressed.count(), 1);
    // And it did what the button does.
    QVERIFY(waitForText(*window));
    if (button == QLatin1String("Protokoll"))
        QCOMPARE(window->Protokoll->toPlainText(), QStringLiteral("08.03.2024 14:05:09 1"));
    else
        QTRY_VERIFY(window->findChild<TOverview*>() && window->findChild<TOverview*>()->isVisible());
    QVERIFY(f->messages.isEmpty());
}

// With 0 lines the listing stays as the logon left it. The other row goes ten lines beyond the
// limit, so that the view for long texts is the one that takes part in the tab order.
void TestOstrimWindow::tabKeys_data() {
    QTest::addColumn<int>("lines");
    QTest::newRow("the listing") << 0;
    QTest::newRow("a log too long for the plain text field") << int(TTextPane::LargeTextLines + 10);
}

void TestOstrimWindow::tabKeys() {
    QFETCH(int, lines);
    const auto window = loggedIn();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    if (lines > 0) {
        QStringList log;
        for (int i = 1; i <= lines; ++i)
            log.append(QStringLiteral("08.03.2024 14:05:09 %1").arg(i));
        window->Protokoll->setLines(log);
        QCOMPARE(window->Protokoll->currentView(), window->Protokoll->largeView());
    }
    // Both values are taken just before the keys are sent. A Tab inserted into the text, or one
    // that changed a picker, would show in the comparison at the end.
    const QString shownText = window->Protokoll->toPlainText();
    const QDate from = window->von->date();
    window->Protokoll->setFocus(Qt::TabFocusReason);
    QWidget* text = window->Protokoll->currentView();
    QCOMPARE(QApplication::focusWidget(), text);
    // A full round from the text area back to itself. One Tab has to leave each picker, although a
    // QDateTimeEdit by itself steps from day to month to year on Tab.
    const QList<QWidget*> expected{window->von,     window->bis,          window->pbtprint,
                                   window->BitBtn1, window->btuebersicht, text};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // Backwards from the text area the same way round.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), window->btuebersicht);
    // Once forward to the text area and back again, so that Shift+Tab is also tried after the text
    // area was entered from a button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), window->btuebersicht);
    // The text area took no tab, and no picker changed.
    QCOMPARE(window->Protokoll->toPlainText(), shownText);
    QCOMPARE(window->von->date(), from);
}

void TestOstrimWindow::typedDate_data() {
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("keys"); // typed as they stand; "<Home>", "<Left>", "<Enter>" are keys
    QTest::addColumn<QDate>("result");
    QTest::addColumn<int>("rebuilds");
    const QDate december(2026, 12, 16);
    QTest::newRow("with separators") << december << "24.11.2026" << QDate(2026, 11, 24) << 1;
    QTest::newRow("caret before the day") << december << "<Home>24.11.2026" << QDate(2026, 11, 24) << 1;
    QTest::newRow("without separators") << december << "24112026" << QDate(2026, 11, 24) << 1;
    QTest::newRow("29 February, digits only") << december << "29022024" << QDate(2024, 2, 29) << 1;
    QTest::newRow("29 February, with separators") << december << "29.02.2024" << QDate(2024, 2, 29) << 1;
    QTest::newRow("short, taken with Enter") << december << "1.3.24<Enter>" << QDate(2024, 3, 1) << 1;
    // Refused: the date stays, the typed text stays in the field, marked,
    // until the next key.
    QTest::newRow("no such day") << december << "31.02.2024" << december << 0;
    QTest::newRow("no such day, then Escape") << december << "31.02.2024<Escape>" << december << 0;
    QTest::newRow("no such day, then a new date")
        << december << "31.02.202401.03.2024" << QDate(2024, 3, 1) << 1;
    QTest::newRow("half typed, then Escape") << december << "24.11<Escape>" << december << 0;
    QTest::newRow("two dates after another") << december << "01.01.202502.02.2025" << QDate(2025, 2, 2) << 2;
    // A date typed after a correction is that date, and a day that does not
    // exist is refused there too.
    const QString corrected = QStringLiteral("15.07.2025<Left><Left><Left><Left><Left><Backspace>8<Home>");
    QTest::newRow("a date after a correction")
        << december << corrected + QLatin1String("20.03.2024") << QDate(2024, 3, 20) << 3;
    QTest::newRow("no such day after a correction")
        << december << corrected + QLatin1String("31.02.2024") << QDate(2025, 8, 15) << 2;
}

void TestOstrimWindow::typedDate() {
    QFETCH(QDate, start);
    QFETCH(QString, keys);
    QFETCH(QDate, result);
    QFETCH(int, rebuilds);
    const auto window = loggedIn();
    QApplication::setActiveWindow(window.get());
    window->von->setDate(start);
    window->bis->setDate(QDate(2026, 12, 31));
    QSignalSpy changes(window->von, &QDateEdit::dateChanged);
    // Clicked into the picker's text, as a person starts.
    const QPoint spot(8, window->von->height() / 2);
    QWidget* underMouse = window->von->childAt(spot);
    QVERIFY(underMouse);
    QTest::mouseClick(underMouse, Qt::LeftButton, {}, underMouse->mapFrom(window->von, spot));
    QCOMPARE(QApplication::focusWidget(), window->von);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QWidget* target = QApplication::focusWidget();
        if (keys[i] == QLatin1Char('<')) {
            const qsizetype end = keys.indexOf(QLatin1Char('>'), i);
            const QString name = keys.mid(i + 1, end - i - 1);
            QTest::keyClick(target,
                            name == QLatin1String("Enter") ? Qt::Key_Return : QKeySequence(name)[0].key());
            i = end;
            continue;
        }
        QTest::keyClick(target, keys[i].toLatin1());
    }
    QCOMPARE(window->von->date(), result);
    QCOMPARE(changes.size(), rebuilds);
    // The listing is that of the date shown.
    QVERIFY(waitForText(*window));
    QVERIFY(window->Protokoll->toPlainText().startsWith(QStringLiteral("\n\n\nOstrim")));
    const bool refused = keys.endsWith(QLatin1String("31.02.2024"));
    QCOMPARE(window->von->property("refused").toBool(), refused);
    QCOMPARE(window->von->text(), refused ? QStringLiteral("31.02.2024") : RegionalDate(result));
    if (refused) {
        // In red, and said at the field.
        QCOMPARE(window->von->findChild<QLineEdit*>()->palette().color(QPalette::Text),
                 QColor(0xc0, 0x00, 0x00));
        QCOMPARE(TDatePicker::RefusedText(QStringLiteral("31.02.2024")),
                 QStringLiteral("Den Tag 31.02.2024 gibt es nicht."));
        // Enter does not take it; leaving the field gives its date back.
        QTest::keyClick(window->von, Qt::Key_Return);
        QCOMPARE(window->von->date(), result);
        QTest::keyClick(window->von, Qt::Key_Tab);
        QCOMPARE(window->von->text(), RegionalDate(result));
        QVERIFY(!window->von->property("refused").toBool());
        QCOMPARE(changes.size(), rebuilds);
    }
}

// Supplies main() with a QApplication and runs the class. The .moc file is included because a
// class with Q_OBJECT that is declared in a .cpp file needs its generated code in the same
// translation unit.
QTEST_MAIN(TestOstrimWindow)
#include "tst_ostrim_window.moc"
