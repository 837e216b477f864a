#include "Datum.h"

#include "Background.h"
#include "StationError.h"

#include "Clock.h"
#include "DatePicker.h"
#include "Guarded.h"
#include "Messages.h"
#include "SystemClock.h"
#include "UiFonts.h"
#include "UpDown.h"
#include "WindowLook.h"

#include <QDateEdit>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr QSize OuterSize(199, 152);
}

TFdatum::TFdatum(QWidget* parent)
    // A fixed size: the frame offers no maximise and no minimise, which
    // leaves its title bar the room for the whole title.
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Fdatum"));
    setWindowTitle(QStringLiteral("Datum und Uhrzeit"));
    setFont(SansSerifFont(11));
    resize(OuterSize);

    Label1 = new QLabel(QStringLiteral("Datum"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(10, 25, 31, 13);
    Label1->adjustSize(); // labels size themselves to their text
    Label2 = new QLabel(QStringLiteral("Uhrzeit"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(10, 55, 33, 13);
    Label2->adjustSize();

    datum = new TDatePicker(this);
    datum->setObjectName(QStringLiteral("datum"));
    datum->setGeometry(60, 25, 96, 21);

    Stunde = new QLineEdit(QStringLiteral("1"), this);
    Stunde->setObjectName(QStringLiteral("Stunde"));
    Stunde->setGeometry(60, 50, 25, 21);
    std = new TUpDown(Stunde, 0, 23, this);
    std->setObjectName(QStringLiteral("std"));
    std->setGeometry(85, 50, 16, 21);
    std->setPosition(1);

    Minute = new QLineEdit(QStringLiteral("0"), this);
    Minute->setObjectName(QStringLiteral("Minute"));
    Minute->setGeometry(115, 50, 25, 21);
    min = new TUpDown(Minute, 0, 59, this);
    min->setObjectName(QStringLiteral("min"));
    min->setGeometry(140, 50, 16, 21);
    min->setPosition(0);

    Button1 = new QPushButton(QStringLiteral("Setzen"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(10, 85, 75, 25);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Abbruch"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(95, 85, 75, 25);
    Button2->setAutoDefault(false);

    setTabOrder(datum, Stunde);
    setTabOrder(Stunde, Minute);
    setTabOrder(Minute, Button1);
    setTabOrder(Button1, Button2);

    // "Setzen" closes with OK whatever its click brings.
    connect(Button1, &QPushButton::clicked, this, &TFdatum::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    runGuarded([this] { FormCreate(); });
}

void TFdatum::FormCreate() {
    // Read once for all three fields, so that around midnight the date and the time still belong
    // together.
    const QDateTime now = Clock::now();
    datum->setDate(now.date());
    std->setPosition(now.time().hour());
    min->setPosition(now.time().minute());
}

void TFdatum::Button1Click() {
    if (m_setting)
        return;
    m_setting = true;
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    // The helper may take its time (a loaded PC): the window thread paints
    // and answers meanwhile.
    Background::run(
        this,
        [date = datum->date(), hour = std->position(), minute = min->position()] {
            SystemClock::setLocalTime(date, hour, minute, 0, 0);
        },
        [this](const Result<void>& set) {
            m_setting = false;
            Button1->setEnabled(true);
            Button2->setEnabled(true);
            if (set)
                Messages::showPlain(QStringLiteral("Systemzeit wurde erfolgreich geändert!"));
            else
                Messages::showError(set.error());
            accept();
        });
}

// Escape, the title bar's close button and "Abbruch" all come through here, so this one check
// covers them.
void TFdatum::reject() {
    // Not while the clock is being set: its answer closes the dialog.
    if (!m_setting)
        QDialog::reject();
}

void TFdatum::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_sized)
        return;
    m_sized = true;
    // The outer size includes the frame that the window manager adds. The
    // title must be whole in the title bar the desktop draws over it (a
    // window manager such as openbox, or Qt's own frame on Wayland), which
    // at 199 pixels cuts it ("Datum… hrzeit", "Datum und Ul"): the dialog
    // is as wide as the title in the desktop's font, bold, with room for
    // the four places of a title bar (window menu, minimise, maximise,
    // close: openbox draws them all, even where a window cannot be
    // maximised), each about twice the text's height.
    const QSize frame = frameGeometry().size() - geometry().size();
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    const int titleRoom = title.horizontalAdvance(windowTitle()) + 4 * 2 * title.height();
    setFixedSize(qMax(OuterSize.width() - frame.width(), titleRoom), OuterSize.height() - frame.height());
    CentreOnScreen(this);
    datum->setFocus();
}
