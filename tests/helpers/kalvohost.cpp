// A Kalvo station driven through its standard input, for tests that run
// real stations side by side: the window, the load, the issue and the station
// lock are Kalvo's own; the messages are written to standard output instead
// of boxes, and no ticket is printed. Commands, one per line:
//   press             clicks "Nächste Nr"; answers, once the issue has ended,
//                     "issued N", or the last message: "error <text>" or
//                     "warning <text>"
//   idle              answers "idle N" once no issue is under way
//   time <ISO time>   moves the station's clock on, as time passes; "ok"
//   clock <ISO time>  sets the station's clock and loads as the clock dialog
//                     does when it closes; answers "loaded N" (the number
//                     shown) or the last message
//   loaded            answers "loaded N" once no load is under way and the
//                     last one ran to its end (a folder that answers again)
//   window            what the window shows: "window <lnr>|<lzeit>|<1 where
//                     "Nächste Nr" takes a press, else 0>"
//   told              every message so far: "told <message> | <message> …"
//   ticks             answers "ticks N" once the window thread's timer of
//                     10 ms has come ten times while a load is under way,
//                     "ticks stopped N" where the load ended first
// It says "ready" once its window is on screen: its first load has answered
// (and the day counts it found behind are written back), or the station's
// folder has not answered for a second. The clock starts at the
// environment's KALVOHOST_CLOCK (ISO), or runs with the system's. A station
// that another holds answers "busy", then "said <text>" with what it would
// show. With the argument --another-computer the station stands for
// one on another PC, which does not see this PC's station lock. Each key
// press that reaches the program is reported as "key", and F12 as "mark": a
// test that drives the keyboard through the X server knows from "mark" that
// every key before it has been handled. With the environment's
// KALVOHOST_PRINT_FAILS set, every ticket fails as a missing print service
// does, messages appear as the program's boxes, and the end of each issue
// is reported as "ended"; with KALVOHOST_PRINTER=cups the tickets go to the
// print server the environment names (CUPS_SERVER), as Kalvo's do, with the
// same boxes. Each box that opens is reported as "box <text>". KALVOHOST_WAIT_MS shortens the waits for the
// store's lock and for a reader of the log. KALVOHOST_SILENCE_MS sets how
// long a load may go without an answer before the folder is said to be out
// of reach (StationProcess makes it long: a busy test machine may keep a
// local disk waiting); empty, it is the program's own second.
#include "Bericht.h"
#include "Clock.h"
#include "CommandLines.h"
#include "Datum.h"
#include "IssueLog.h"
#include "KalvoCore.h"
#include "KeyRepeat.h"
#include "Main.h"
#include "Messages.h"
#include "ProgramFile.h"
#include "StationLock.h"
#include "TicketPrinter.h"
#include "TicketStore.h"
#include "UiFonts.h"
#include "WindowThreadTicks.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
class FailingPrinter : public TicketPrinter {
public:
    void PrintTicket(qint32, qint32, Done done) override {
        PrintOutcome outcome;
        outcome.error = QStringLiteral("Der Druckdienst ist nicht erreichbar.");
        done(outcome);
    }
};
} // namespace

int main(int argc, char** argv) {
    // It stands for Kalvo: the system names it so to whoever looks for the
    // holder of the station's lock.
    ::prctl(PR_SET_NAME, "kalvo", 0, 0, 0);
    // Under the regional setting the environment gives, as Kalvo.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("garderobe"));
    InstallFontSubstitutes();
    // The log lies beside the station's store, not beside this helper.
    ProgramFile::setPathForTesting(qEnvironmentVariable("Windir") + QStringLiteral("/kalvo"));
    // A test that waits out the store's lock or a log reader sets the waits short.
    if (qEnvironmentVariableIsSet("KALVOHOST_WAIT_MS")) {
        TTicketStore::setLockTimeoutForTesting(qEnvironmentVariableIntValue("KALVOHOST_WAIT_MS"));
        TIssueLog::setAppendWaitForTesting(qEnvironmentVariableIntValue("KALVOHOST_WAIT_MS"));
    }
    if (!qEnvironmentVariable("KALVOHOST_SILENCE_MS").isEmpty())
        KalvoCore::setSilenceLimitForTesting(qEnvironmentVariableIntValue("KALVOHOST_SILENCE_MS"));
    if (QCoreApplication::arguments().contains(QStringLiteral("--another-computer")))
        StationLock::setOnAnotherComputerForTesting(true);
    std::optional<QDateTime> clock;
    if (qEnvironmentVariableIsSet("KALVOHOST_CLOCK"))
        clock = QDateTime::fromString(qEnvironmentVariable("KALVOHOST_CLOCK"), Qt::ISODate);
    if (clock)
        Clock::setSource([&clock] { return *clock; });
    const bool cupsPrinter = qEnvironmentVariable("KALVOHOST_PRINTER") == QLatin1String("cups");
    const bool realBoxes = qEnvironmentVariableIsSet("KALVOHOST_PRINT_FAILS") || cupsPrinter;
    QStringList messages; // "error <text>", "warning <text>"
    if (!realBoxes)
        Messages::setPresenter([&messages](Messages::Kind kind, const QString&, const QString& text) {
            // One line each: a message's detail joins it after a blank.
            messages.append(
                (kind == Messages::Kind::Error ? QStringLiteral("error ") : QStringLiteral("warning ")) +
                QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        });

    KeepHeldKeysInTheirWindow();
    TFmain Fmain;
    QTextStream out(stdout);
    // As the program: no window where another Kalvo holds the station.
    QObject::connect(&Fmain, &TFmain::refusedToStart, &app, [&out](const QString& text) {
        out << "busy" << Qt::endl << "said " << text << Qt::endl;
        QCoreApplication::exit(1);
    });
    FailingPrinter failing;
    TAusdruck ausdruck;
    if (cupsPrinter) {
        ausdruck.setWindow(&Fmain);
        Fmain.setAusdruck(&ausdruck);
    } else if (realBoxes) {
        Fmain.setAusdruck(&failing);
    }
    struct KeyReport : QObject {
        QTextStream* out;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
                const auto* key = static_cast<const QKeyEvent*>(event);
                *out << (key->key() == Qt::Key_F12 ? "mark" : "key") << Qt::endl;
            } else if (event->type() == QEvent::Show) {
                if (const auto* box = qobject_cast<const QMessageBox*>(watched))
                    *out << "box " << box->text() << Qt::endl;
            }
            return false;
        }
    } keys;
    keys.out = &out;
    app.installEventFilter(&keys);
    KalvoCore* const core = Fmain.core();
    // What a "press" answers, once its issue has ended; "idle" answers once
    // no issue is under way.
    bool pressPending = false;
    bool idlePending = false;
    qsizetype messagesBefore = 0;
    QObject::connect(&Fmain, &TFmain::issueEnded, [&] {
        if (pressPending) {
            pressPending = false;
            if (messages.size() > messagesBefore)
                out << messages.last() << Qt::endl;
            else
                out << "issued " << Fmain.currentNr() << Qt::endl;
        } else if (realBoxes) {
            out << "ended" << Qt::endl;
        }
        if (idlePending) {
            idlePending = false;
            out << "idle " << Fmain.currentNr() << Qt::endl;
        }
    });
    // Ready once the window is on screen and the first load's work is done,
    // day counts written back included; or on screen while the folder does
    // not answer.
    bool ready = false;
    const auto maybeReady = [&] {
        if (ready || !Fmain.isVisible() || core->restoringDayCounts())
            return;
        ready = true;
        out << "ready" << Qt::endl;
    };
    struct ShowReport : QObject {
        std::function<void()> shown;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show)
                QMetaObject::invokeMethod(this, shown, Qt::QueuedConnection);
            return false;
        }
    } showReport;
    showReport.shown = maybeReady;
    Fmain.installEventFilter(&showReport);
    QObject::connect(core, &KalvoCore::dayCountsRestored, &app, maybeReady);
    Fmain.showOnceLoaded();

    // The answers that wait: for a load ("clock", "loaded"), for the
    // window thread's ticks while a load or an issue is under way ("ticks").
    enum class AfterLoad { None, Clock, Loaded };
    AfterLoad afterLoad = AfterLoad::None;
    qsizetype messagesBeforeClock = 0;
    const auto answerLoad = [&] {
        if (afterLoad == AfterLoad::None || core->loading() || core->restoringDayCounts())
            return;
        if (afterLoad == AfterLoad::Loaded && core->state() != KalvoCore::State::Loaded)
            return;
        const bool clockAnswer = afterLoad == AfterLoad::Clock;
        afterLoad = AfterLoad::None;
        if (clockAnswer && messages.size() > messagesBeforeClock)
            out << messages.last() << Qt::endl;
        else
            out << "loaded " << Fmain.lnr->text() << Qt::endl;
    };
    QObject::connect(&Fmain, &TFmain::loadEnded, &app, answerLoad);
    QObject::connect(core, &KalvoCore::dayCountsRestored, &app, answerLoad);
    std::unique_ptr<WindowThreadTicks> ticks;
    QTimer ticksAnswer;
    QObject::connect(&ticksAnswer, &QTimer::timeout, &app, [&] {
        if (ticks->count() < 10 && (core->loading() || core->issuing()))
            return;
        ticksAnswer.stop();
        out << (ticks->count() >= 10 ? "ticks " : "ticks stopped ") << ticks->count() << Qt::endl;
    });

    const CommandLines input([&](const QByteArray& line) {
        const qsizetype before = messages.size();
        if (line == "press") {
            // Answered when the issue has ended (its files are written on a worker).
            messagesBefore = before;
            pressPending = true;
            Fmain.BTprint->click();
        } else if (line == "idle") {
            if (Fmain.BTprint->isEnabled())
                out << "idle " << Fmain.currentNr() << Qt::endl;
            else
                idlePending = true;
        } else if (line.startsWith("time ")) {
            clock = QDateTime::fromString(QString::fromLatin1(line.mid(5)), Qt::ISODate);
            Clock::setSource([&clock] { return *clock; });
            out << "ok" << Qt::endl;
        } else if (line.startsWith("clock ")) {
            clock = QDateTime::fromString(QString::fromLatin1(line.mid(6)), Qt::ISODate);
            Clock::setSource([&clock] { return *clock; });
            // The clock dialog, left with "Abbruch": its close loads the
            // station anew, answered once that load is done.
            messagesBeforeClock = before;
            afterLoad = AfterLoad::Clock;
            Fmain.SpeedButton1->click();
            if (Fmain.clockDialog() && Fmain.clockDialog()->isVisible())
                Fmain.clockDialog()->Button2->click();
        } else if (line == "loaded") {
            afterLoad = AfterLoad::Loaded;
            answerLoad();
        } else if (line == "window") {
            out << "window " << Fmain.lnr->text() << '|' << Fmain.lzeit->text() << '|'
                << (Fmain.BTprint->isEnabled() ? 1 : 0) << Qt::endl;
        } else if (line == "told") {
            out << "told " << messages.join(QStringLiteral(" | ")) << Qt::endl;
        } else if (line == "ticks") {
            ticks =
                std::make_unique<WindowThreadTicks>([core] { return core->loading() || core->issuing(); });
            ticksAnswer.start(10);
        }
    });
    return app.exec();
}
