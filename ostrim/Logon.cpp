#include "Logon.h"

#include "MainAuswertung.h"
#include "Messages.h"
#include "UiFonts.h"
#include "WindowLook.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {
QToolButton* keypadButton(const QString& caption, const QRect& place, int pixelHeight, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setFont(SansSerifFont(pixelHeight, true));
    button->setGeometry(place);
    // The focus stays in the PIN field during clicks, so keypad and keyboard can be mixed and
    // Enter still presses "OK".
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

Tflogon::Tflogon(const Tfauswertung& fauswertung, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_fauswertung(fauswertung) {
    setObjectName(QStringLiteral("flogon"));
    SetUpFixedWindow(this, QStringLiteral("Logon-PIN"), QSize(279, 232));

    SpeedButton1 = keypadButton(QStringLiteral("7"), QRect(30, 75, 36, 36), 24, this);
    SpeedButton2 = keypadButton(QStringLiteral("8"), QRect(70, 75, 36, 36), 24, this);
    SpeedButton3 = keypadButton(QStringLiteral("9"), QRect(110, 75, 36, 36), 24, this);
    SpeedButton4 = keypadButton(QStringLiteral("4"), QRect(30, 115, 36, 36), 24, this);
    SpeedButton5 = keypadButton(QStringLiteral("5"), QRect(70, 115, 36, 36), 24, this);
    SpeedButton6 = keypadButton(QStringLiteral("6"), QRect(110, 115, 36, 36), 24, this);
    SpeedButton7 = keypadButton(QStringLiteral("1"), QRect(30, 155, 36, 36), 24, this);
    SpeedButton8 = keypadButton(QStringLiteral("2"), QRect(70, 155, 36, 36), 24, this);
    SpeedButton9 = keypadButton(QStringLiteral("3"), QRect(110, 155, 36, 36), 24, this);
    SpeedButton10 = keypadButton(QStringLiteral("0"), QRect(30, 195, 36, 36), 24, this);
    SpeedButton11 = keypadButton(QStringLiteral("Löschen"), QRect(75, 195, 71, 36), 13, this);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setFont(SansSerifFont(16, true));
    BitBtn1->setGeometry(155, 75, 120, 35);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Abbrechen"), this);
    BitBtn2->setFont(SansSerifFont(16, true));
    BitBtn2->setGeometry(155, 115, 120, 35);
    // Enter presses the button that has the focus, "Abbrechen" too; in the
    // PIN field it presses "OK", the default button.
    BitBtn1->setAutoDefault(true);
    BitBtn2->setAutoDefault(true);

    GroupBox1 = new QGroupBox(QStringLiteral("PIN"), this);
    GroupBox1->setFont(SansSerifFont(11));
    GroupBox1->setGeometry(25, 5, 121, 66);
    pinfeld = new QLineEdit(GroupBox1);
    pinfeld->setObjectName(QStringLiteral("pinfeld"));
    pinfeld->setFont(SansSerifFont(32, true));
    pinfeld->setGeometry(10, 15, 101, 45);
    pinfeld->setEchoMode(QLineEdit::Password);
    pinfeld->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"

    // Where the dialog has room: above "OK", beside the PIN.
    readingNote = new QLabel(QStringLiteral("PIN wird gelesen …"), this);
    readingNote->setObjectName(QStringLiteral("readingNote"));
    readingNote->setFont(SansSerifFont(11));
    readingNote->setGeometry(155, 5, 120, 66);
    readingNote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    readingNote->setWordWrap(true);
    readingNote->hide();

    setTabOrder(pinfeld, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    for (QToolButton* digit : keypad())
        connect(digit, &QToolButton::clicked, this, [this, digit] { appendDigit(digit->text()); });
    connect(SpeedButton11, &QToolButton::clicked, this, &Tflogon::SpeedButton11Click);
    connect(BitBtn1, &QPushButton::clicked, this, &Tflogon::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    CentreOnScreen(this);
    pinfeld->setFocus();
}

// Holds just the digit keys. SpeedButton11 must stay out of it, or its caption "Löschen" would be
// appended to the PIN.
QList<QToolButton*> Tflogon::keypad() const {
    return {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5,
            SpeedButton6, SpeedButton7, SpeedButton8, SpeedButton9, SpeedButton10};
}

// Adds the digit at the end, wherever the cursor stands, and keeps selected text instead of
// replacing it.
void Tflogon::appendDigit(const QString& digit) {
    pinfeld->setText(pinfeld->text() + digit);
}

void Tflogon::SpeedButton11Click() {
    pinfeld->clear();
}

void Tflogon::BitBtn1Click() {
    if (m_entryWaiting)
        return; // already pressed: answered when the PIN is in
    if (m_reading) {
        holdEntry(true);
        return;
    }
    check();
}

void Tflogon::setReading(bool reading) {
    m_reading = reading;
    readingNote->setVisible(reading);
    readingNote->setToolTip(reading ? m_fauswertung.iniPath() : QString());
    if (!reading && m_entryWaiting) {
        holdEntry(false);
        check();
    }
}

void Tflogon::holdEntry(bool held) {
    m_entryWaiting = held;
    // The entry stands as it was pressed; "OK" keeps its place in the tab
    // order (disabled, it would hand the focus, and the next Enter, to
    // "Abbrechen").
    pinfeld->setReadOnly(held);
    for (QToolButton* key : keypad())
        key->setEnabled(!held);
    SpeedButton11->setEnabled(!held);
    readingNote->setText(
        held ? QStringLiteral("PIN wird gelesen … Die Eingabe wird geprüft, sobald sie da ist.")
             : QStringLiteral("PIN wird gelesen …"));
}

void Tflogon::check() {
    if (pinfeld->text() == m_fauswertung.expectedPin()) {
        Q_EMIT confirmed();
        accept();
        return;
    }
    Messages::showPlain(QStringLiteral("PIN-Fehler"));
    pinfeld->clear();
    pinfeld->setFocus();
}
