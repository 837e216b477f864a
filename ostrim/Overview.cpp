#include "Overview.h"

#include "Guarded.h"
#include "OverviewPage.h"
#include "PrintGate.h"
#include "StationError.h"
#include "TextPrint.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {
TOverview::FileNameQuestion& fileNameQuestion() {
    static TOverview::FileNameQuestion question;
    return question;
}

// The page, painted to the widget's size.
class PageView : public QWidget {
public:
    PageView(const TPeriodOverview::Figures& figures, const bool& hasFigures, QWidget* parent)
        : QWidget(parent)
        , m_figures(figures)
        , m_hasFigures(hasFigures) {
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
        setMinimumSize(420, 380);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_hasFigures)
            return;
        QPainter painter(this);
        OverviewPage::Paint(painter, QRectF(rect()).adjusted(12, 10, -12, -10), m_figures);
    }

private:
    const TPeriodOverview::Figures& m_figures;
    const bool& m_hasFigures;
};
} // namespace

TOverview::TOverview(QString iniPath, QString logPath, TPrintGate* printGate, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_iniPath(std::move(iniPath))
    , m_logPath(std::move(logPath))
    , m_printGate(printGate) {
    setObjectName(QStringLiteral("uebersicht"));
    setWindowTitle(QStringLiteral("Übersicht"));
    page = new PageView(m_figures, m_hasFigures, this);
    state = new QLabel(this);
    save = new QPushButton(QStringLiteral("Speichern …"), this);
    print = new QPushButton(QStringLiteral("Drucken"), this);
    for (QPushButton* button : {save, print})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(state, 1);
    buttons->addWidget(save);
    buttons->addWidget(print);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(page, 1);
    layout->addLayout(buttons);
    resize(560, 520);
    connect(save, &QPushButton::clicked, this, &TOverview::saveClick);
    connect(print, &QPushButton::clicked, this, &TOverview::printClick);
    connect(m_printGate, &TPrintGate::busyChanged, this, &TOverview::updateButtons);
    updateButtons();
}

void TOverview::updateButtons() {
    // Nothing to save or print before the figures are there, and no dialog
    // or second printout while one is under way.
    const bool ready = m_hasFigures && !m_count.pending() && !m_printGate->busy();
    save->setEnabled(ready);
    print->setEnabled(ready);
}

void TOverview::setFileNameQuestionForTesting(FileNameQuestion question) {
    fileNameQuestion() = std::move(question);
}

void TOverview::showPeriod(const QDate& first, const QDate& last) {
    state->setText(QStringLiteral("Wird berechnet …"));
    m_count.run(
        this,
        [iniPath = m_iniPath, logPath = m_logPath, first, last](const std::atomic<bool>& cancelled) {
            return TPeriodOverview::Compute(iniPath, logPath, first, last, &cancelled);
        },
        [this](TPeriodOverview::Figures figures) { showFigures(std::move(figures)); });
    updateButtons();
}

void TOverview::showFigures(TPeriodOverview::Figures figures) {
    m_figures = std::move(figures);
    m_hasFigures = true;
    state->clear();
    updateButtons();
    page->update();
    Q_EMIT figuresShown();
}

void TOverview::saveClick() {
    if (!m_hasFigures || m_printGate->busy())
        return;
    const QString suggestion = QDir::home().filePath(
        QStringLiteral("Garderobe %1 bis %2.csv")
            .arg(m_figures.days.first.toString(Qt::ISODate), m_figures.days.last.toString(Qt::ISODate)));
    const QString path =
        fileNameQuestion() ? fileNameQuestion()(this, suggestion)
                           : QFileDialog::getSaveFileName(this, QStringLiteral("Übersicht speichern"),
                                                          suggestion, QStringLiteral("CSV-Dateien (*.csv)"));
    if (path.isEmpty())
        return;
    runGuarded([&] {
        // Written whole under another name and then put in place: a failure
        // leaves no partial file.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(TPeriodOverview::Csv(m_figures)) < 0 ||
            !file.commit())
            throw StationError(QStringLiteral("Die Datei %1 kann nicht gespeichert werden: %2")
                                   .arg(path, file.errorString()));
    });
}

void TOverview::printClick() {
    if (!m_hasFigures)
        return;
    // The page as shown now, whatever period follows while it prints.
    m_printGate->print([figures = m_figures] {
        return PrintPagesOnDefaultPrinter(
            QStringLiteral("Garderobe"), [&figures](QPdfWriter&, QPainter& painter, const QRectF& printable) {
                OverviewPage::Paint(painter, printable, figures);
            });
    });
}
