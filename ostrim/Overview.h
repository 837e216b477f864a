#pragma once

#include "PeriodOverview.h"
#include "Stations.h"

#include <QDate>
#include <QTimer>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class TOstrimCore;
class TPrintGate;
class TVenueCount;

// "Übersicht": the period of the evaluation window at a glance (OverviewPage),
// kept up to date with every change of the period. The figures are counted on
// threads of their own (TVenueCount), so the windows answer while a long
// period, or a counter's folder on the network, is read; each newer period
// cancels the one under way.
//
// Where the station's ticket.ini lists further counters ([Stationen]), a
// choice above the page shows "Alle Stationen" (the default) or any one. The
// list is read anew for every period, by the core on a worker; a list that
// gives no answer for the counters' time limit (the station's folder on a
// mount that hangs) leaves the count to the counters known, and a list that
// comes later and names others counts again.
class TOverview : public QWidget {
    Q_OBJECT

public:
    // Reads through the evaluation window's core and prints through its
    // gate: one printout at a time.
    TOverview(TOstrimCore& core, TPrintGate* printGate, QWidget* parent = nullptr);
    // With a core of its own, for the station of `iniPath` and `logPath`.
    TOverview(QString iniPath, QString logPath, TPrintGate* printGate, QWidget* parent = nullptr);

    // Counts the period anew (also the same period: new tickets show).
    void showPeriod(const QDate& first, const QDate& last);
    // Moves it beside the window, on whichever side the screen has room
    // (OverviewPlacement).
    void placeBeside(QWidget* window);
    bool pending() const;
    // Some counter of the figures shown is still being read.
    bool stillReading() const;
    const TPeriodOverview::Figures& figures() const { return m_figures; }

    // Where "Speichern …" writes; a test puts its own in place of the file dialog.
    using FileNameQuestion = std::function<QString(QWidget* parent, const QString& suggestion)>;
    static void setFileNameQuestionForTesting(FileNameQuestion question);
    // How often a period that includes today is looked at again (3 s).
    static void setLiveIntervalForTesting(int milliseconds);

    QComboBox* stationChoice; // "Alle Stationen", then each counter; hidden for one
    QWidget* page;
    QLabel* state; // "Wird berechnet …" while the figures are counted
    QPushButton* save;
    QPushButton* print;

public Q_SLOTS:
    void saveClick();
    void printClick();

Q_SIGNALS:
    // The figures of the latest period are shown.
    void figuresShown();
    // A save has ended: written, or its failure said.
    void saveEnded();

private:
    void count();
    // The counters of the choice: all of them, or the one chosen.
    QList<Station> chosenStations(bool* together) const;
    // A period that includes today, looked at again, as a new period is counted.
    void lookAgain();
    // The list of counters has come (or stayed silent): counted as it says.
    void stationsRead(const QList<Station>& stations, const QStringList& notes);
    void stationsSilent();
    // Whether the choice changed.
    bool takeStations(const QList<Station>& stations);
    void showFigures(TPeriodOverview::Figures figures);
    void updateButtons();

    TOstrimCore* m_core;
    bool m_awaitingStations = false; // the count waits for the list of counters
    QTimer* m_stationsSilence;       // how long it waits
    bool m_stationsSilent = false;   // the list's read has stayed silent past the limit, and is still out
    bool m_saving = false;           // a CSV being written
    TPrintGate* m_printGate;
    QList<Station> m_stations;
    QStringList m_stationNotes; // what the list of counters says of itself
    QDate m_first;
    QDate m_last;
    TVenueCount* m_count;
    TPeriodOverview::Figures m_figures;
    bool m_hasFigures = false;
    QTimer* m_live;          // while the window is open
    bool m_liveLook = false; // the count under way is a live look, not a new period
};
