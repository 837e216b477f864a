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
// The clock starts at the environment's KALVOHOST_CLOCK (ISO), or runs with
// the system's. A station that another holds answers "busy", then "said
// <text>" with what it would show. With the argument --another-computer the station stands for
// one on another PC, which does not see this PC's station lock. Each key
// press that reaches the program is reported as "key", and F12 as "mark": a
// test that drives the keyboard through the X server knows from "mark" that
// every key before it has been handled. With the environment's
// KALVOHOST_PRINT_FAILS set, every ticket fails as a missing print service
// does, messages appear as the program's boxes, and the end of each issue
// is reported as "ended"; with KALVOHOST_PRINTER=cups the tickets go to the
// print server the environment names (CUPS_SERVER), as Kalvo's do, with the
// same boxes. Each box that opens is reported as "box <text>". KALVOHOST_WAIT_MS shortens the waits for the
// store's lock and for a reader of the log.
#include "Bericht.h"
#include "Clock.h"
#include "CommandLines.h"
#include "Datum.h"
#include "IssueLog.h"
#include "KeyRepeat.h"
#include "Main.h"
#include "Messages.h"
#include "ProgramFile.h"
#include "StationLock.h"
#include "TicketPrinter.h"
#include "TicketStore.h"
#include "UiFonts.h"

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
    if (Fmain.stationHeldElsewhere()) {
        out << "busy" << Qt::endl << "said " << Fmain.stationBusyText() << Qt::endl;
        return 1;
    }
    FailingPrinter failing;
    TAusdruck ausdruck;
    if (cupsPrinter) {
        ausdruck.setWindow(&Fmain);
        Fmain.setAusdruck(&ausdruck);
    } else if (realBoxes) {
        Fmain.setAusdruck(&failing);
    }
    Fmain.show();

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
    // Ready once the load's work is done, day counts written back included.
    const auto settle = [&app, &Fmain] {
        while (Fmain.restoringDayCounts())
            app.processEvents(QEventLoop::WaitForMoreEvents);
    };
    settle();
    out << "ready" << Qt::endl;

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
            // The clock dialog, left with "Abbruch": its close loads the station anew.
            QTimer::singleShot(0, &Fmain, [&Fmain] { Fmain.clockDialog()->Button2->click(); });
            Fmain.SpeedButton1->click();
            settle();
            if (messages.size() > before)
                out << messages.last() << Qt::endl;
            else
                out << "loaded " << Fmain.lnr->text() << Qt::endl;
        }
    });
    return app.exec();
}
