#include "Main.h"

#include "ClockIcon.h"
#include "Datum.h"
#include "Diagnostics.h"
#include "IssueButton.h"
#include "Messages.h"
#include "TicketPrinter.h"
#include "UiFonts.h"
#include "WindowLook.h"

#include <QLabel>

#include <QPushButton>
#include <QToolButton>
#include <utility>

TFmain::TFmain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Fmain"));
    SetUpFixedWindow(this, QStringLiteral("Garderobe"), QSize(260, 123));
    setAttribute(Qt::WA_QuitOnClose);

    Label1 = new QLabel(QStringLiteral("Aktuelle Nr: "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(SansSerifFont(19, true));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setGeometry(25, 31, 116, 24);

    lnr = new QLabel(QStringLiteral("lnr"), this);
    lnr->setObjectName(QStringLiteral("lnr"));
    lnr->setFont(SansSerifFont(19, true));
    lnr->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette red = lnr->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lnr->setPalette(red);
    lnr->setGeometry(138, 31, 25, 24);

    lzeit = new QLabel(QStringLiteral("lzeit"), this);
    lzeit->setObjectName(QStringLiteral("lzeit"));
    lzeit->setFont(SansSerifFont(16));
    lzeit->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lzeit->setGeometry(0, 103, 260, 20);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setIcon(ClockIcon());
    SpeedButton1->setIconSize(QSize(16, 16));
    SpeedButton1->setGeometry(10, 75, 23, 22);

    BTprint = new TIssueButton(QStringLiteral("Nächste Nr"), this);
    BTprint->setObjectName(QStringLiteral("BTprint"));
    BTprint->setFont(SansSerifFont(13, true));
    BTprint->setAutoDefault(false);
    BTprint->setGeometry(140, 71, 95, 25);
    setFocusProxy(BTprint);

    connect(BTprint, &QPushButton::clicked, this, &TFmain::BTprintClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFmain::SpeedButton1Click);

    CentreOnScreen(this);

    m_core = new KalvoCore(this);
    connect(m_core, &KalvoCore::numberChanged, this, &TFmain::showNumber);
    connect(m_core, &KalvoCore::timeLineChanged, lzeit, &QLabel::setText);
    connect(m_core, &KalvoCore::said, this, &TFmain::tell);
    connect(m_core, &KalvoCore::stateChanged, this, &TFmain::stationStateChanged);
    connect(m_core, &KalvoCore::loadEnded, this, &TFmain::coreLoadEnded);
    connect(m_core, &KalvoCore::issueEnded, this, &TFmain::numberIssued);

    // What the first load has to say opens over the window once it is on
    // screen: the operator sees the counter and its number with it.
    m_messagesOverWindow.emplace(this);
    FormCreate();
}

TFmain::~TFmain() = default;

void TFmain::setAusdruck(TicketPrinter* ausdruck) {
    m_ausdruck = ausdruck;
}

void TFmain::FormCreate() {
    // The load runs on the core's worker: the window is made at once.
    m_core->load();
}

void TFmain::showOnceLoaded() {
    const KalvoCore::State state = m_core->state();
    if (state == KalvoCore::State::HeldElsewhere)
        return;
    m_showWanted = true;
    if (state != KalvoCore::State::Loading)
        showNow();
}

void TFmain::showNow() {
    if (!std::exchange(m_showWanted, false) || m_closed)
        return;
    show();
}

void TFmain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The messages kept so far are on their way over the window now; what
    // comes later opens as any message does.
    m_messagesOverWindow.reset();
}

void TFmain::stationStateChanged(KalvoCore::State state) {
    if (state == KalvoCore::State::HeldElsewhere) {
        // Nothing of this station is shown: the message stands alone.
        m_showWanted = false;
        m_messagesOverWindow.reset();
        Q_EMIT refusedToStart(m_core->stationBusyText());
        return;
    }
    // A folder that does not answer: the window comes up and says so.
    if (state == KalvoCore::State::Silent)
        showNow();
}

void TFmain::coreLoadEnded() {
    showNow();
    // The first load's messages are kept for the window: a window that is
    // not shown yet is told what comes later the usual way.
    m_messagesOverWindow.reset();
    Q_EMIT loadEnded();
}

void TFmain::tell(KalvoCore::Kind kind, const QString& text, const QString& detail) {
    if (kind == KalvoCore::Kind::Error)
        Messages::showError(text);
    else
        Messages::showWarning(text, detail);
}

void TFmain::showNumber(qint32 number) {
    lnr->setText(QString::number(number));
    lnr->adjustSize();
}

void TFmain::BTprintClick() {
    // The window answers while the number is written and the tickets print:
    // no second issue may start before this one has ended.
    if (m_issuing)
        return;
    m_issuing = true;
    BTprint->setEnabled(false);
    m_core->issue();
}

void TFmain::numberIssued(qint32 number) {
    if (!m_issuing)
        return;
    if (number > 0 && m_ausdruck && !m_closed) {
        // On screen now, before the printout is even begun.
        repaint();
        printCopy(number, m_core->printerIndex(), 1);
        return;
    }
    endIssue();
}

void TFmain::printCopy(qint32 number, qint32 printerIndex, int copy) {
    // Each copy is a job of its own; the second begins when the first is answered.
    m_ausdruck->PrintTicket(
        number, printerIndex, [this, number, printerIndex, copy](const PrintOutcome& outcome) {
            if (m_closed) {
                // The program ends: the number is stored and
                // logged, the copies left go to support's log.
                if (copy == 1)
                    Diagnostics::note(QStringLiteral("Marke %1: die zweite Kopie wurde nach "
                                                     "dem Schließen nicht mehr gedruckt")
                                          .arg(number));
                return;
            }
            if (outcome.failed()) {
                // The copy after a failed one is not tried.
                Messages::showError(outcome.error);
                endIssue();
                return;
            }
            if (!outcome.notice.isEmpty())
                m_printNotice = outcome.notice;
            if (copy == 1) {
                printCopy(number, printerIndex, 2);
                return;
            }
            endIssue();
        });
}

void TFmain::endIssue() {
    // Told once per issue, though both of its jobs wait.
    if (!m_printNotice.isEmpty())
        Messages::showWarning(std::exchange(m_printNotice, QString()));
    m_issuing = false;
    BTprint->setEnabled(true);
    BTprint->setFocus();
    Q_EMIT issueEnded();
    if (m_clockWanted && !m_closed)
        openClockDialog();
}

void TFmain::closeEvent(QCloseEvent* event) {
    m_closed = true;
    Messages::windowsClosed();
    QWidget::closeEvent(event);
}

void TFmain::SpeedButton1Click() {
    // A click during an issue is taken: the dialog opens as soon as the
    // issue has ended, so that the clock does not move between an issue's
    // number and its two tickets. The button shows meanwhile that it was
    // clicked.
    if (m_issuing) {
        m_clockWanted = true;
        SpeedButton1->setEnabled(false);
        return;
    }
    openClockDialog();
}

void TFmain::openClockDialog() {
    m_clockWanted = false;
    SpeedButton1->setEnabled(true);
    if (!Fdatum) {
        Fdatum = new TFdatum(this);
        // The load runs when it closes, whatever its result.
        connect(Fdatum, &QDialog::finished, m_core, &KalvoCore::load);
    }
    // Modal for the station window, without an event loop of its own.
    Fdatum->open();
}
