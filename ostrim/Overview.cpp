#include "Overview.h"

#include "Background.h"
#include "Clock.h"

#include "DurableFile.h"
#include "FileErrorText.h"
#include "Messages.h"
#include "OstrimCore.h"
#include "OverviewPage.h"
#include "OverviewPlacement.h"
#include "PeriodCsv.h"
#include "PrintGate.h"
#include "SharedFolder.h"
#include "StationError.h"
#include "TextPrint.h"
#include "VenueCount.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>

#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

namespace {
TOverview::FileNameQuestion& fileNameQuestion() {
    static TOverview::FileNameQuestion question;
    return question;
}

// The page, painted to the widget's size. While a newer period is counted,
// the figures shown are those of the one before: they stand greyed under a
// veil, so that nobody reads them as the new period's.
class PageView : public QWidget {
public:
    PageView(const TPeriodOverview::Figures& figures, const bool& hasFigures, const TOverview& overview,
             QWidget* parent)
        : QWidget(parent)
        , m_figures(figures)
        , m_hasFigures(hasFigures)
        , m_overview(overview) {
        setBackgroundRole(QPalette::Base);
        setAutoFillBackground(true);
        setMinimumSize(420, BaseHeight);
    }

    static constexpr int BaseHeight = 380;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_hasFigures)
            return;
        QPainter painter(this);
        const OverviewPage::Painted painted =
            OverviewPage::Paint(painter, QRectF(rect()).adjusted(12, 10, -12, -10), m_figures);
        // Many counters need a longer page: it grows, and the window scrolls it.
        const int needed = int(std::ceil(painted.bottom)) + 10;
        if (needed > height())
            QTimer::singleShot(0, this, [this, needed] { setMinimumHeight(needed); });
        if (m_overview.pending()) {
            QColor veil = palette().color(QPalette::Base);
            veil.setAlpha(200);
            painter.fillRect(rect(), veil);
        }
    }

private:
    const TPeriodOverview::Figures& m_figures;
    const bool& m_hasFigures;
    const TOverview& m_overview;
};
} // namespace

namespace {
int& liveIntervalMs() {
    static int interval = 3000;
    return interval;
}
} // namespace

TOverview::TOverview(QString iniPath, QString logPath, TPrintGate* printGate, QWidget* parent)
    : TOverview(*new TOstrimCore, printGate, parent) {
    m_core->setParent(this);
    m_core->setPaths(std::move(iniPath), std::move(logPath));
}

TOverview::TOverview(TOstrimCore& core, TPrintGate* printGate, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_core(&core)
    , m_printGate(printGate) {
    setObjectName(QStringLiteral("uebersicht"));
    setWindowTitle(QStringLiteral("Übersicht"));
    m_count = new TVenueCount(this);
    connect(m_count, &TVenueCount::counted, this, &TOverview::showFigures);
    // An evening watched live: a period that includes today follows new
    // tickets at every counter by itself, each counter's kept figures proved
    // against its files as at any count.
    m_live = new QTimer(this);
    m_live->setInterval(liveIntervalMs());
    connect(m_live, &QTimer::timeout, this, &TOverview::lookAgain);
    m_live->start();
    stationChoice = new QComboBox(this);
    stationChoice->setObjectName(QStringLiteral("stationChoice"));
    stationChoice->setVisible(false); // until the list of counters names more than this station
    connect(m_core, &TOstrimCore::stationsRead, this, &TOverview::stationsRead);
    connect(m_core, &TOstrimCore::stationsFailed, this, [this](const QString& error) {
        Messages::showError(error);
        stationsRead(m_stations, m_stationNotes);
    });
    m_stationsSilence = new QTimer(this);
    m_stationsSilence->setSingleShot(true);
    connect(m_stationsSilence, &QTimer::timeout, this, &TOverview::stationsSilent);
    page = new PageView(m_figures, m_hasFigures, *this, this);
    auto* scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("pageScroller"));
    scroller->setWidget(page);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    // As small as the page may be, and not narrower: it scrolls up and down only.
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setMinimumSize(page->minimumWidth() +
                                 scroller->style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                             PageView::BaseHeight);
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
    layout->addWidget(stationChoice, 0, Qt::AlignLeft);
    layout->addWidget(scroller, 1);
    layout->addLayout(buttons);
    resize(560, 520);
    connect(save, &QPushButton::clicked, this, &TOverview::saveClick);
    connect(print, &QPushButton::clicked, this, &TOverview::printClick);
    connect(m_printGate, &TPrintGate::busyChanged, this, &TOverview::updateButtons);
    connect(stationChoice, &QComboBox::currentIndexChanged, this, [this] {
        if (m_first.isValid())
            count();
    });
    updateButtons();
    // Closed like every window of its kind: Escape, and the desktop's own key.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
        if (!keys.isEmpty())
            connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
    }
}

void TOverview::placeBeside(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    // Frames as the evaluation window's: this one is not shown yet.
    const QMargins frame(window->geometry().left() - window->frameGeometry().left(),
                         window->geometry().top() - window->frameGeometry().top(),
                         window->frameGeometry().right() - window->geometry().right(),
                         window->frameGeometry().bottom() - window->geometry().bottom());
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const std::optional<OverviewPlacement> placement =
        OverviewPlacement::Beside(screen->availableGeometry(), window->frameGeometry(), size() + frameSize,
                                  minimumSizeHint().expandedTo(minimumSize()) + frameSize);
    if (!placement)
        return;
    if (placement->window)
        window->move(*placement->window);
    resize(placement->overview.size() - frameSize);
    move(placement->overview.topLeft());
}

void TOverview::updateButtons() {
    // Nothing to save or print before the figures are there, and no dialog
    // or second printout while one is under way.
    // (A live look at the same period leaves them as they are.)
    const bool ready = m_hasFigures && !m_awaitingStations && (!m_count->pending() || m_liveLook) &&
                       !m_printGate->busy() && !stillReading() && !m_saving;
    save->setEnabled(ready);
    print->setEnabled(ready);
}

void TOverview::setLiveIntervalForTesting(int milliseconds) {
    liveIntervalMs() = milliseconds;
}

void TOverview::setFileNameQuestionForTesting(FileNameQuestion question) {
    fileNameQuestion() = std::move(question);
}

bool TOverview::pending() const {
    return m_awaitingStations || m_count->pending();
}

bool TOverview::stillReading() const {
    // Saved or printed, the page would lack a counter that is on its way.
    return m_figures.reading ||
           std::any_of(m_figures.counters.cbegin(), m_figures.counters.cend(),
                       [](const TPeriodOverview::Counter& counter) { return counter.reading; });
}

bool TOverview::takeStations(const QList<Station>& stations) {
    if (stations == m_stations)
        return false;
    const QString chosen = stationChoice->currentText();
    m_stations = stations;
    const QSignalBlocker quiet(stationChoice);
    stationChoice->clear();
    stationChoice->addItem(QStringLiteral("Alle Stationen"));
    for (const Station& station : std::as_const(m_stations))
        stationChoice->addItem(station.name);
    stationChoice->setCurrentIndex(qMax(0, stationChoice->findText(chosen)));
    // A station without further counters has nothing to choose.
    stationChoice->setVisible(m_stations.size() > 1);
    return true;
}

void TOverview::showPeriod(const QDate& first, const QDate& last) {
    m_first = first;
    m_last = last;
    if (first.isValid() && last.isValid() && first > last) {
        // Said at once: no list and no counter is asked.
        m_awaitingStations = false;
        m_stationsSilence->stop();
        count();
        return;
    }
    // The list of counters is read at every count: a counter added to it
    // shows at the next one.
    m_core->readStations();
    if (m_stationsSilent) {
        // Its read has not answered for the limit already, and is still out:
        // not waited for a second time.
        count();
        return;
    }
    // Nothing of the count under way (an older period, a live look) is
    // shown once the list is in.
    m_count->cancel();
    m_liveLook = false;
    m_awaitingStations = true;
    state->setText(QStringLiteral("Wird berechnet …"));
    page->update(); // the figures shown are old now
    updateButtons();
    if (!m_stationsSilence->isActive())
        m_stationsSilence->start(TVenueCount::limitMs());
}

void TOverview::stationsRead(const QList<Station>& stations, const QStringList& notes) {
    m_stationsSilent = false;
    m_stationNotes = notes;
    const bool changed = takeStations(stations);
    if (m_awaitingStations) {
        m_awaitingStations = false;
        m_stationsSilence->stop();
        count();
    } else if (changed && m_hasFigures && m_first.isValid() && m_first <= m_last) {
        // Come after the count went on without it: the counters it names.
        count();
    }
}

void TOverview::stationsSilent() {
    if (!m_awaitingStations)
        return;
    // The station's own folder does not answer: the counters known so far
    // are counted (at first the own station alone), and each says for
    // itself whether it answers.
    m_awaitingStations = false;
    m_stationsSilent = true;
    if (m_stations.isEmpty())
        takeStations({{TStations::OwnName(), m_core->iniPath(), m_core->logPath(), true}});
    count();
}

QList<Station> TOverview::chosenStations(bool* together) const {
    const int chosen = stationChoice->currentIndex();
    *together = m_stations.size() > 1 && chosen <= 0;
    return *together ? m_stations : m_stations.mid(qMax(0, chosen - 1), 1);
}

void TOverview::lookAgain() {
    if (!isVisible() || !m_hasFigures || pending() || !m_first.isValid() || m_first > m_last)
        return;
    const QDate today = Clock::now().date();
    if (today < m_first || today > m_last)
        return;
    bool together = false;
    const QList<Station> stations = chosenStations(&together);
    m_liveLook = true;
    m_count->start(stations, together, m_first, m_last);
}

void TOverview::count() {
    if (m_first.isValid() && m_last.isValid() && m_first > m_last) {
        // Refused at once: a period without days needs no count, whatever
        // a counter's folder is doing.
        m_count->cancel();
        TPeriodOverview::Figures figures;
        figures.days = TPeriodOverview::Days{m_first, m_last, {}};
        showFigures(std::move(figures));
        return;
    }
    state->setText(QStringLiteral("Wird berechnet …"));
    bool together = false;
    const QList<Station> stations = chosenStations(&together);
    m_liveLook = false;
    m_count->start(stations, together, m_first, m_last);
    page->update(); // the figures shown are old now
    updateButtons();
}

void TOverview::showFigures(TPeriodOverview::Figures figures) {
    m_liveLook = false;
    if (m_stations.size() > 1)
        figures.stationName = stationChoice->currentIndex() <= 0 ? QStringLiteral("alle Stationen")
                                                                 : stationChoice->currentText();
    if (!figures.counters.empty())
        figures.notes = m_stationNotes;
    m_figures = std::move(figures);
    m_hasFigures = true;
    page->setMinimumHeight(PageView::BaseHeight); // as long as the new figures need, from their first paint
    // A counter on a slow link comes in later: its figures follow by themselves.
    QStringList reading;
    for (const TPeriodOverview::Counter& counter : m_figures.counters) {
        if (counter.reading)
            reading.append(counter.name);
    }
    if (m_figures.reading)
        reading.append(m_figures.stationName);
    if (reading.isEmpty())
        state->clear();
    else
        state->setText(QStringLiteral("%1 wird noch gelesen …").arg(reading.join(QStringLiteral(", "))));
    updateButtons();
    page->update();
    Q_EMIT figuresShown();
}

void TOverview::saveClick() {
    if (!m_hasFigures || m_printGate->busy() || m_saving)
        return;
    // One station of several is named, so that the files of the counters
    // saved one after the other do not replace each other.
    QString station;
    if (!m_figures.stationName.isEmpty() && m_figures.counters.empty()) {
        station = m_figures.stationName;
        station.replace(QLatin1Char('/'), QLatin1Char('-'));
        station = QLatin1Char(' ') + station;
    }
    const QString suggestion =
        QDir::home().filePath(QStringLiteral("Garderobe%1 %2 bis %3.csv")
                                  .arg(station, m_figures.days.first.toString(Qt::ISODate),
                                       m_figures.days.last.toString(Qt::ISODate)));
    const QString path =
        fileNameQuestion() ? fileNameQuestion()(this, suggestion)
                           : QFileDialog::getSaveFileName(this, QStringLiteral("Übersicht speichern"),
                                                          suggestion, QStringLiteral("CSV-Dateien (*.csv)"));
    if (path.isEmpty())
        return;
    // Written on a worker (a stick or a network folder may take its time),
    // whole into an unnamed file beside it, flushed, and only then put in
    // place: a disk that fills up leaves no file cut short, and a file of
    // that name as it was.
    m_saving = true;
    updateButtons();
    Background::run(
        this,
        [path, csv = TPeriodOverview::Csv(m_figures)] {
            QString target;
            int error = SharedFolder::resolveLinks(path, target);
            if (!error)
                error = DurableFile::replace(target, csv);
            if (error)
                throw StationError(QStringLiteral("Die Datei %1 kann nicht gespeichert werden: %2")
                                       .arg(path, FileCauseText(error, target)));
        },
        [this](const Result<void>& saved) {
            m_saving = false;
            updateButtons();
            if (!saved)
                Messages::showError(saved.error());
            Q_EMIT saveEnded();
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
