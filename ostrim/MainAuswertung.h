#pragma once

#include "Background.h"

#include <QPointer>
#include <QWidget>

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class TTextPane;
class TOverview;
class TPrintGate;
class QToolButton;

// The evaluation window: ticket counts per day of a period, the raw issue
// log, printing, and the PIN change.
class Tfauswertung : public QWidget {
    Q_OBJECT

public:
    explicit Tfauswertung(QWidget* parent = nullptr);
    ~Tfauswertung() override;

    // Periods longer than this many days are listed away from the window
    // thread, so that the window answers while they are built.
    static constexpr qint64 ListedAtOnceDays = 40000;
    // Whether a long listing is being built.
    bool listingPending() const { return m_longListing.pending(); }

    // Whether the logon was refused: the program then ends before the window
    // takes any input.
    bool endRequested() const { return m_endRequested; }
    const QString& expectedPin() const { return FPin; }
    const QString& iniPath() const { return FIniPath; }

    // The PIN that the logon expects while ticket.ini holds none (build setting).
    static QString DefaultPin();

    TTextPane* Protokoll;
    QGroupBox* GroupBox1;
    QDateEdit* von;
    QDateEdit* bis;
    QLabel* Label2;
    QPushButton* pbtprint;
    QPushButton* btgo;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    QPushButton* BitBtn1;
    // "Übersicht": the period at a glance, in a window of its own. It takes
    // no keyboard focus (the window's tab order stays as it is); Alt+B.
    QPushButton* btuebersicht;
    TOverview* overview() const { return m_overview; }
    // The print requests of both windows, one at a time.
    TPrintGate* printGate() const { return m_printGate; }

public Q_SLOTS:
    void FormCreate();
    void btgoClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void pbtprintClick();
    void BitBtn1Click();
    void SpeedButton4Click();
    void btuebersichtClick();
    bool RunLogon();

Q_SIGNALS:
    // The listing of the current period is shown.
    void listingShown();
    // A change of the PIN has ended: stored, refused or cancelled.
    void pinChangeEnded();

protected:
    void showEvent(QShowEvent* event) override;
    // Closing the window ends the program: no message opens after it.
    void closeEvent(QCloseEvent* event) override;

private:
    void rebuild();
    void showListing(const QString& text);
    void setBusyCursor(bool busy);
    void setPeriod(const QDate& first, const QDate& last);

    QString FIniPath;
    QString FPin;
    bool m_endRequested = false;
    // The long listing under way; a newer period replaces it.
    LatestOnly m_longListing;
    bool m_busyCursor = false;
    TOverview* m_overview = nullptr;
    TPrintGate* m_printGate = nullptr;
    QPointer<QWidget> m_focusBeforePrint; // where the focus was as a print began
};
