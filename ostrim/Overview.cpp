#include "Overview.h"

#include "Guarded.h"
#include "OverviewPage.h"
#include "StationError.h"
#include "TextPrint.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QThread>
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

TOverview::TOverview(QString iniPath, QString logPath, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_iniPath(std::move(iniPath))
    , m_logPath(std::move(logPath)) {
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
}

TOverview::~TOverview() {
    cancelPending();
}

void TOverview::setFileNameQuestionForTesting(FileNameQuestion question) {
    fileNameQuestion() = std::move(question);
}

void TOverview::cancelPending() {
    if (!m_pending)
        return;
    m_pendingCancelled->store(true);
    m_pending = nullptr;
    m_pendingCancelled.reset();
}

void TOverview::showPeriod(const QDate& first, const QDate& last) {
    cancelPending();
    state->setText(QStringLiteral("Wird berechnet …"));
    save->setEnabled(false);
    print->setEnabled(false);
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    const QPointer<TOverview> window(this);
    const QString iniPath = m_iniPath;
    const QString logPath = m_logPath;
    QThread* worker = QThread::create([=] {
        TPeriodOverview::Figures figures =
            TPeriodOverview::Compute(iniPath, logPath, first, last, cancelled.get());
        if (cancelled->load())
            return;
        QMetaObject::invokeMethod(qApp, [window, cancelled, figures = std::move(figures)]() mutable {
            if (window && !cancelled->load())
                window->showFigures(std::move(figures));
        });
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    m_pending = worker;
    m_pendingCancelled = cancelled;
    worker->start();
}

void TOverview::showFigures(TPeriodOverview::Figures figures) {
    m_pending = nullptr;
    m_pendingCancelled.reset();
    m_figures = std::move(figures);
    m_hasFigures = true;
    state->clear();
    save->setEnabled(true);
    print->setEnabled(true);
    page->update();
    Q_EMIT figuresShown();
}

void TOverview::saveClick() {
    if (!m_hasFigures)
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
    runGuarded([this] {
        PrintPagesOnDefaultPrinter(QStringLiteral("Garderobe"),
                                   [this](QPdfWriter&, QPainter& painter, const QRectF& printable) {
                                       OverviewPage::Paint(painter, printable, m_figures);
                                   });
    });
}
