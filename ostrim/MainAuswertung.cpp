#include "MainAuswertung.h"

#include "Overview.h"

#include "Background.h"
#include "ButtonIcons.h"
#include "Clock.h"
#include "DatePicker.h"
#include "EnterPressesButton.h"
#include "Guarded.h"
#include "InstanceSlot.h"
#include "IssueLog.h"
#include "Logon.h"
#include "Messages.h"
#include "PeriodReport.h"
#include "PinCodec.h"
#include "PinEntry.h"
#include "PrintGate.h"
#include "ProgramFile.h"
#include "RegionalDate.h"
#include "StationPaths.h"
#include "TextPane.h"
#include "TextPrint.h"
#include "TicketStore.h"
#include "UiFonts.h"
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
    return QStringLiteral(GARDEROBE_DEFAULT_PIN);
}

Tfauswertung::Tfauswertung(QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("fauswertung"));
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
        if (busy)
            m_focusBeforePrint = QApplication::focusWidget();
        for (QWidget* control : std::initializer_list<QWidget*>{pbtprint, BitBtn1, SpeedButton4})
            control->setEnabled(!busy);
        if (!busy) {
            if (m_focusBeforePrint && m_focusBeforePrint->isEnabled() && m_focusBeforePrint->window() == this)
                m_focusBeforePrint->setFocus(Qt::OtherFocusReason);
            m_focusBeforePrint.clear();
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
    FIniPath = TStationPaths::IniPath();
    const QDate today = Clock::now().date();
    {
        const QSignalBlocker blockVon(von);
        const QSignalBlocker blockBis(bis);
        von->setDate(today);
        bis->setDate(today);
    }
    if (!RunLogon())
        m_endRequested = true;
}

bool Tfauswertung::RunLogon() {
    QString value;
    runGuarded([&] { value = TTicketStore(FIniPath).ReadPinValue(); });
    // A value too short to hold a PIN counts as no value: the default applies.
    if (value.size() >= TPinCodec::HighestHidingPosition)
        FPin = TPinCodec::Decode(value);
    else
        FPin = DefaultPin();
    Tflogon logon(*this);
    return logon.exec() == QDialog::Accepted;
}

void Tfauswertung::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    btgoClick();
}

void Tfauswertung::closeEvent(QCloseEvent* event) {
    Messages::windowsClosed();
    QWidget::closeEvent(event);
}

void Tfauswertung::btgoClick() {
    runGuarded([this] { rebuild(); });
}

Tfauswertung::~Tfauswertung() {
    setBusyCursor(false);
}

void Tfauswertung::rebuild() {
    m_longListing.cancel();
    setBusyCursor(false);
    // A store that is a link another account planted, or no file at all, is
    // named rather than listed as empty.
    TTicketStore(FIniPath).CheckUsable();
    const QDate first = von->date();
    const QDate last = bis->date();
    if (first.daysTo(last) < ListedAtOnceDays) {
        const TTicketStore store(FIniPath);
        showListing(TPeriodReport::Build(store, first, last).text());
        return;
    }
    // A long period (a typo in the year): built on a thread of its own and
    // shown when complete; a newer rebuild cancels it.
    const QString iniPath = FIniPath;
    setBusyCursor(true);
    m_longListing.run(
        this,
        [iniPath, first, last](const std::atomic<bool>& cancelled) {
            const TTicketStore store(iniPath);
            return TPeriodReport::Build(store, first, last, &cancelled).text();
        },
        [this](const Result<QString>& text) {
            setBusyCursor(false);
            if (!text) {
                Messages::showError(text.error());
                return;
            }
            showListing(text.value());
        });
}

void Tfauswertung::setBusyCursor(bool busy) {
    if (busy == m_busyCursor)
        return;
    m_busyCursor = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void Tfauswertung::showListing(const QString& text) {
    Protokoll->setPlainText(text);
    // The overview follows the period: every rebuild counts it anew.
    if (m_overview && m_overview->isVisible())
        m_overview->showPeriod(von->date(), bis->date());
    Q_EMIT listingShown();
}

void Tfauswertung::btuebersichtClick() {
    if (!m_overview) {
        m_overview = new TOverview(FIniPath, TStationPaths::LogPath(ProgramFile::path()), m_printGate, this);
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
    runGuarded([this] {
        // Read first: a log that cannot be opened leaves the text as it is.
        Protokoll->setLogBytes(TIssueLog(TStationPaths::LogPath(ProgramFile::path())).ReadText());
    });
}

void Tfauswertung::SpeedButton4Click() {
    TPinEntry entry(this);
    if (entry.exec() != QDialog::Accepted) {
        Q_EMIT pinChangeEnded();
        return;
    }
    const QString pin = entry.text();
    QString encoded;
    runGuarded([&] {
        if (pin.size() < TPinCodec::PinLength)
            throw StationError(
                QStringLiteral("Die PIN muss mindestens %1 Zeichen haben; sie wurde nicht geändert")
                    .arg(TPinCodec::PinLength));
        if (const QString problem = TPinCodec::Unstorable(pin); !problem.isEmpty())
            throw StationError(problem);
        encoded = TPinCodec::Encode(pin, TPinCodec::ClockSeededSource());
    });
    if (encoded.isEmpty()) {
        Q_EMIT pinChangeEnded();
        return;
    }
    // The store's lock may be held for a while (Kalvo issuing on a slow
    // disk): the write waits on a worker, the window answers meanwhile.
    SpeedButton4->setEnabled(false);
    Background::run(
        this, [path = FIniPath, encoded] { TTicketStore(path).WritePinValue(encoded); },
        [this](const Result<void>& written) {
            SpeedButton4->setEnabled(true);
            if (!written)
                Messages::showError(written.error());
            Q_EMIT pinChangeEnded();
        });
}
