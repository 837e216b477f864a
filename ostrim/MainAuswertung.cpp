#include "MainAuswertung.h"

#include "Overview.h"

#include "ButtonIcons.h"
#include "Clock.h"
#include "DatePicker.h"
#include "EnterPressesButton.h"
#include "Guarded.h"
#include "InstanceSlot.h"
#include "Logon.h"
#include "Messages.h"
#include "OstrimCore.h"
#include "PinEntry.h"
#include "PrintGate.h"
#include "ReadingVeil.h"
#include "StationPaths.h"
#include "TextPane.h"
#include "TextPrint.h"
#include "WindowLook.h"

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>

namespace {
QToolButton* flatButton(const QString& caption, const QRect& place, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(place);
    return button;
}

QDateEdit* datePicker(const QRect& place, QWidget* parent) {
    auto* picker = new TDatePicker(parent);
    picker->setGeometry(place);
    return picker;
}
} // namespace

QString Tfauswertung::DefaultPin() {
    return TOstrimCore::DefaultPin();
}

Tfauswertung::Tfauswertung(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("fauswertung"));
    m_core = new TOstrimCore(this);
    SetUpFixedWindow(this, QStringLiteral("Auswertung"), QSize(262, 360));
    setAttribute(Qt::WA_QuitOnClose);
    QApplication::setWindowIcon(OstrimIcon()); // every window of the program, and its task entry

    // A plain text field; a log of millions of lines goes into a view that
    // draws only the lines in view, so it opens as fast as it is read.
    Protokoll = new TTextPane(this);
    Protokoll->setObjectName(QStringLiteral("Protokoll"));
    Protokoll->setGeometry(0, 104, 262, 256);
    QFont protocolFont(QStringLiteral("MS Sans Serif"));
    protocolFont.setPointSize(12); // 16 pixels on the screen, 12 points on paper
    Protokoll->setFont(protocolFont);
    Protokoll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // While its next text is read, the text before stands under a veil.
    m_veil = new TReadingVeil(Protokoll);

    GroupBox1 = new QGroupBox(QStringLiteral("Zeitraum"), this);
    GroupBox1->setGeometry(0, 0, 262, 66);
    von = datePicker(QRect(45, 15, 80, 21), GroupBox1);
    von->setObjectName(QStringLiteral("von"));
    Label2 = new QLabel(QStringLiteral("-"), GroupBox1);
    Label2->move(130, 18);
    Label2->adjustSize();
    bis = datePicker(QRect(140, 15, 80, 21), GroupBox1);
    bis->setObjectName(QStringLiteral("bis"));
    SpeedButton4 = flatButton(QStringLiteral("P"), QRect(240, 10, 16, 21), GroupBox1);
    SpeedButton1 = flatButton(QStringLiteral("Gestern"), QRect(15, 40, 51, 22), GroupBox1);
    SpeedButton2 = flatButton(QStringLiteral("Heute"), QRect(107, 40, 51, 22), GroupBox1);
    SpeedButton3 = flatButton(QStringLiteral("7 Tage"), QRect(200, 40, 51, 22), GroupBox1);

    btgo = new QPushButton(QStringLiteral("Auswertung"), this);
    btgo->setGeometry(5, 70, 81, 25);
    btgo->setVisible(false);
    BitBtn1 = new QPushButton(QuestionMarkIcon(), QStringLiteral("Protokoll"), this);
    BitBtn1->setGeometry(90, 70, 75, 25);
    pbtprint = new QPushButton(PrinterIcon(), QStringLiteral("Drucken"), this);
    pbtprint->setGeometry(170, 70, 90, 25);
    btuebersicht = new QPushButton(ChartIcon(), QStringLiteral("Ü&bersicht"), this);
    btuebersicht->setObjectName(QStringLiteral("btuebersicht"));
    btuebersicht->setGeometry(5, 70, 81, 25);
    for (QPushButton* button : {btgo, BitBtn1, pbtprint, btuebersicht})
        button->setAutoDefault(false);
    PressWithEnter({btgo, BitBtn1, pbtprint, btuebersicht});

    // While a printout is under way, nothing here prints again or opens a dialog.
    m_printGate = new TPrintGate(this);
    connect(m_printGate, &TPrintGate::busyChanged, this, [this](bool busy) {
        // The button that started the print loses the focus while it is
        // disabled; it gets it back as soon as it is enabled again, before
        // the print's message opens, which gives the keyboard back to it.
        // Also while another window is active: this window's focus is set
        // for when it is active again.
        // (A printout that waited for its text took it as it was pressed.)
        if (busy && !m_focusBeforePrint)
            m_focusBeforePrint = QApplication::focusWidget();
        updateControls();
        if (!busy) {
            giveFocusBack();
            printIfHeld(); // one that waited for the overview's
        }
    });

    setTabOrder(Protokoll->lastInTabOrder(), von);
    setTabOrder(von, bis);
    setTabOrder(bis, pbtprint);
    setTabOrder(pbtprint, btgo);
    setTabOrder(btgo, BitBtn1);
    setTabOrder(BitBtn1, btuebersicht); // after the buttons of the listing, before the text again

    connect(von, &QDateEdit::dateChanged, this, &Tfauswertung::btgoClick);
    connect(bis, &QDateEdit::dateChanged, this, &Tfauswertung::btgoClick);
    connect(btgo, &QPushButton::clicked, this, &Tfauswertung::btgoClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &Tfauswertung::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &Tfauswertung::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &Tfauswertung::SpeedButton3Click);
    connect(pbtprint, &QPushButton::clicked, this, &Tfauswertung::pbtprintClick);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfauswertung::BitBtn1Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &Tfauswertung::SpeedButton4Click);
    connect(btuebersicht, &QPushButton::clicked, this, &Tfauswertung::btuebersichtClick);

    connect(m_core, &TOstrimCore::pinRead, this, &Tfauswertung::pinRead);
    connect(m_core, &TOstrimCore::listingRead, this, &Tfauswertung::showListing);
    connect(m_core, &TOstrimCore::logRead, this, &Tfauswertung::showLog);
    connect(m_core, &TOstrimCore::listingFailed, this, &Tfauswertung::readFailed);
    connect(m_core, &TOstrimCore::logFailed, this, &Tfauswertung::readFailed);
    connect(m_core, &TOstrimCore::pinChangeEnded, this, [this](const QString& error) {
        updateControls();
        if (!error.isEmpty())
            Messages::showError(error);
        Q_EMIT pinChangeEnded();
    });

    CentreOnScreen(this);
    // A second Ostrim of the account opens beside the first, not over it.
    if (const int slot = InstanceSlot(QStringLiteral("ostrim")); slot > 0) {
        QPoint place = pos() + SlotOffset(slot);
        if (const QScreen* screen = this->screen()) {
            const QRect room = screen->availableGeometry();
            place.setX(qMin(place.x(), qMax(room.left(), room.right() + 1 - frameGeometry().width())));
            place.setY(qMin(place.y(), qMax(room.top(), room.bottom() + 1 - frameGeometry().height())));
        }
        move(place);
    }

    runGuarded([this] { FormCreate(); });
}

void Tfauswertung::FormCreate() {
    m_core->setPaths(TStationPaths::IniPath());
    const QDate today = Clock::now().date();
    {
        const QSignalBlocker blockVon(von);
        const QSignalBlocker blockBis(bis);
        von->setDate(today);
        bis->setDate(today);
    }
    RunLogon();
}

Tflogon* Tfauswertung::logon() const {
    return m_logon;
}

const QString& Tfauswertung::iniPath() const {
    return m_core->iniPath();
}

void Tfauswertung::RunLogon() {
    // The dialog opens at once, and answers while the PIN it expects is read
    // on a worker (a store on a network folder may not answer); it says so
    // until the PIN is in. Opened, not run in a loop of its own: the
    // program's event loop serves it, as every other window.
    auto* logon = new Tflogon(*this);
    logon->setAttribute(Qt::WA_DeleteOnClose);
    m_logon = logon;
    logon->setReading(true);
    // The window is shown while the confirmed logon is still open: the
    // program has a window on screen throughout, and a logon closing ends
    // it only where it was not confirmed. (A message box closing over the
    // logon, "PIN-Fehler", leaves the logon on screen and the program on.)
    connect(logon, &Tflogon::confirmed, this, [this] { show(); });
    connect(logon, &QDialog::finished, this,
            [this](int result) { logonFinished(result == QDialog::Accepted); });
    m_core->readPin();
    logon->open();
}

void Tfauswertung::pinRead(const QString& pin, const QString& error) {
    FPin = pin;
    // A store that cannot be read: the default PIN applies, and why is said.
    if (!error.isEmpty())
        Messages::showError(error);
    if (m_logon)
        m_logon->setReading(false);
}

void Tfauswertung::logonFinished(bool confirmed) {
    if (!confirmed) {
        m_endRequested = true;
        Q_EMIT logonEnded(false);
        return;
    }
    Q_EMIT logonEnded(true); // shown already, as it was confirmed
}

void Tfauswertung::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    btgoClick();
}

void Tfauswertung::closeEvent(QCloseEvent* event) {
    Messages::windowsClosed();
    QWidget::closeEvent(event);
}

Tfauswertung::~Tfauswertung() {
    // A logon still open goes with the window it would have opened.
    if (m_logon) {
        m_logon->disconnect(this);
        delete m_logon;
    }
}

bool Tfauswertung::listingPending() const {
    return m_core->listingPending();
}

bool Tfauswertung::logPending() const {
    return m_core->logPending();
}

void Tfauswertung::btgoClick() {
    // Every period is listed on a worker, a long one (a typo in the year) as
    // a short one; the newest period replaces one under way, and the raw
    // log asked for before it.
    m_core->cancelLog();
    m_core->readListing(von->date(), bis->date());
    // The overview follows the period: every rebuild counts it anew.
    if (m_overview && m_overview->isVisible())
        m_overview->showPeriod(von->date(), bis->date());
    updateReading();
}

void Tfauswertung::showListing(const QString& text) {
    Protokoll->setPlainText(text);
    updateReading();
    Q_EMIT listingShown();
}

void Tfauswertung::showLog(const QByteArray& bytes) {
    Protokoll->setLogBytes(bytes);
    updateReading();
    Q_EMIT logShown();
}

void Tfauswertung::readFailed(const QString& error) {
    // The text area keeps what it showed; a printout waiting for the new
    // text has nothing to print.
    const bool printHeld = std::exchange(m_printHeld, false);
    updateReading();
    if (printHeld)
        giveFocusBack();
    Messages::showError(error);
}

void Tfauswertung::updateReading() {
    if (listingPending())
        m_veil->reading(m_core->iniPath());
    else if (logPending())
        m_veil->reading(m_core->logPath());
    else
        m_veil->done();
    updateControls();
    printIfHeld();
}

void Tfauswertung::printIfHeld() {
    if (!m_printHeld || reading() || m_printGate->busy())
        return;
    m_printHeld = false;
    print();
}

void Tfauswertung::giveFocusBack() {
    if (m_focusBeforePrint && m_focusBeforePrint->isEnabled() && m_focusBeforePrint->window() == this)
        m_focusBeforePrint->setFocus(Qt::OtherFocusReason);
    m_focusBeforePrint.clear();
}

void Tfauswertung::updateControls() {
    const bool printing = m_printGate->busy();
    pbtprint->setEnabled(!printing && !m_printHeld);
    BitBtn1->setEnabled(!printing);
    SpeedButton4->setEnabled(!printing && !m_core->pinChangePending());
}

void Tfauswertung::btuebersichtClick() {
    if (!m_overview) {
        m_overview = new TOverview(*m_core, m_printGate, this);
        m_overview->placeBeside(this);
    }
    m_overview->show();
    m_overview->raise();
    m_overview->activateWindow();
    m_overview->showPeriod(von->date(), bis->date());
}

void Tfauswertung::setPeriod(const QDate& first, const QDate& last) {
    {
        const QSignalBlocker blockVon(von);
        const QSignalBlocker blockBis(bis);
        von->setDate(first);
        bis->setDate(last);
    }
    btgoClick();
}

void Tfauswertung::SpeedButton1Click() {
    const QDate yesterday = Clock::now().date().addDays(-1);
    setPeriod(yesterday, yesterday);
}

void Tfauswertung::SpeedButton2Click() {
    const QDate today = Clock::now().date();
    setPeriod(today, today);
}

void Tfauswertung::SpeedButton3Click() {
    const QDate today = Clock::now().date();
    setPeriod(today.addDays(-7), today);
}

void Tfauswertung::pbtprintClick() {
    // What is shown is printed. While the text area waits for its text (the
    // listing of a period just chosen), the printout waits for it too, and
    // prints it once it is shown, never the text before it.
    if (reading()) {
        m_printHeld = true;
        m_focusBeforePrint = QApplication::focusWidget();
        updateControls();
        return;
    }
    print();
}

void Tfauswertung::print() {
    // What is shown now is printed, whatever changes while the job is made.
    // A long text (the log of years) is counted first: the user says whether
    // thousands of pages are meant, and may stop them while they are made.
    const QString text = Protokoll->toPlainText();
    const QFont font = Protokoll->font();
    m_printGate->printCounted(
        this,
        [text, font](const std::atomic<bool>* stop) { return CountPagesOnDefaultPrinter(text, font, stop); },
        [text, font](const LongPrint& watch) {
            return PrintOnDefaultPrinter(text, font, QStringLiteral("Garderobe"), watch);
        });
}

void Tfauswertung::BitBtn1Click() {
    // Read on a worker, at each click anew; the text is replaced only by a
    // log that was read: one that cannot be opened leaves the text as it is.
    m_core->cancelListing();
    m_core->readLog();
    updateReading();
}

void Tfauswertung::SpeedButton4Click() {
    // The input opens over the window; its answer comes when it closes.
    auto* entry = new TPinEntry(this);
    entry->setAttribute(Qt::WA_DeleteOnClose);
    connect(entry, &QDialog::finished, this, [this, entry](int result) {
        if (result != QDialog::Accepted) {
            Q_EMIT pinChangeEnded();
            return;
        }
        // The store's lock may be held for a while (Kalvo issuing on a slow
        // disk): the write waits on a worker, the window answers meanwhile,
        // and "P" starts no second one.
        m_core->changePin(entry->text());
        updateControls();
    });
    entry->open();
}
