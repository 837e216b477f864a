#pragma once

#include "Background.h"
#include "PeriodOverview.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class TPrintGate;

// "Übersicht": the period of the evaluation window at a glance (OverviewPage),
// kept up to date with every change of the period. The figures are counted on
// a thread of their own, so the windows answer while a long period is read;
// each newer period cancels the one under way.
class TOverview : public QWidget {
    Q_OBJECT

public:
    // Prints through the evaluation window's gate: one printout at a time.
    TOverview(QString iniPath, QString logPath, TPrintGate* printGate, QWidget* parent = nullptr);

    // Counts the period anew (also the same period: new tickets show).
    void showPeriod(const QDate& first, const QDate& last);
    // Moves it beside the window, on whichever side the screen has room
    // (OverviewPlacement).
    void placeBeside(QWidget* window);
    bool pending() const { return m_count.pending(); }
    const TPeriodOverview::Figures& figures() const { return m_figures; }

    // Where "Speichern …" writes; a test puts its own in place of the file dialog.
    using FileNameQuestion = std::function<QString(QWidget* parent, const QString& suggestion)>;
    static void setFileNameQuestionForTesting(FileNameQuestion question);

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

private:
    void showFigures(TPeriodOverview::Figures figures);
    void updateButtons();

    QString m_iniPath;
    QString m_logPath;
    TPrintGate* m_printGate;
    TPeriodOverview::Figures m_figures;
    bool m_hasFigures = false;
    LatestOnly m_count;
};
