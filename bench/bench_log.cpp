// Ostrim's "Protokoll" on logs of 10,000 lines (shown in the plain text
// field) and of 100,000, 500,000 and 2,000,000 (the fast view): the
// time until the log is shown, next to one read of the same file
// (TIssueLog::ReadText, timed back to back), the time the window then takes
// to answer a click and a jump to the end, and the peak memory against the
// file size (goal for the 2,000,000 lines: at most twice the file). Each
// size runs in a process of its own, so that its peak is its own.
#include "BenchSupport.h"
#include "IssueLog.h"
#include "MainAuswertung.h"
#include "OstrimBench.h"

#include "TextPane.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <clocale>
#include <cstdio>

namespace {
long statusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

void writeLog(const QString& path, int lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QByteArray chunk;
    QDate day(2016, 1, 1);
    int number = 0;
    for (int i = 0; i < lines; ++i) {
        if (++number > 300) {
            number = 1;
            day = day.addDays(1);
        }
        chunk += day.toString(QStringLiteral("dd.MM.yyyy")).toLatin1() + " 14:05:09 " +
                 QByteArray::number(number) + "\r\n";
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each size in a process of its own, so that a peak is that size's alone;
    // the process given a size measures it and prints its line.
    if (argc < 2) {
        std::printf("%9s %6s %9s %10s %10s %7s %9s %9s %10s\n", "lines", "view", "file MB", "read ms",
                    "shown ms", "ratio", "click ms", "end ms", "peak MB");
        std::fflush(stdout);
        for (const char* size : {"10000", "100000", "500000", "2000000"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QString::fromLocal8Bit(argv[0]), {QString::fromLatin1(size)});
            if (!child.waitForFinished(-1) || child.exitCode() != 0)
                return 1;
        }
        std::printf("goal for the long logs (fast view): ratio <= 3, a click answered within 200 ms,\n"
                    "peak memory of the 2,000,000 lines <= 2 x the file\n");
        std::printf("(a short log goes into the plain text field, which lays out every line first)\n");
        return 0;
    }
    QApplication app(argc, argv);
    OstrimBench bench;
    const QString logPath = bench.logPath;
    const auto shown = bench.window();
    if (!shown)
        return 1;
    Tfauswertung& window = *shown;

    {
        const int lines = QByteArray(argv[1]).toInt();
        writeLog(logPath, lines);
        const double fileMb = QFileInfo(logPath).size() / 1048576.0;
        constexpr int runs = 3;
        std::vector<double> reads;
        std::vector<double> shows;
        std::vector<double> ratios;
        for (int run = 0; run < runs; ++run) {
            // Back to the listing first: the window lets the log go, and the
            // read beside it does not stand on top of the log in memory.
            QTest::mouseClick(window.SpeedButton2, Qt::LeftButton);
            if (!QTest::qWaitFor([&] { return !window.reading(); }, 60000))
                return 1;
            const double read = microsOf([&] { TIssueLog(logPath).ReadText(); });
            // Read on a worker: until the window has shown it.
            QSignalSpy logShown(&window, &Tfauswertung::logShown);
            const double shown = microsOf([&] {
                QTest::mouseClick(window.BitBtn1, Qt::LeftButton);
                if (logShown.isEmpty())
                    logShown.wait(600000);
            });
            reads.push_back(read);
            shows.push_back(shown);
            ratios.push_back(shown / read);
        }
        if (window.Protokoll->blockCount() < lines) {
            std::printf("the log was not shown whole\n");
            return 1;
        }
        // What a person does next: click into the text, jump to its end.
        auto* view = qobject_cast<QAbstractScrollArea*>(window.Protokoll->currentView());
        const double click = microsOf([&] {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            QCoreApplication::processEvents();
        });
        const double end = microsOf([&] {
            QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
            QCoreApplication::processEvents();
        });
        const bool fast =
            window.Protokoll->currentView() != static_cast<QWidget*>(window.Protokoll->editor());
        const long peak = statusKilobytes("VmHWM");
        std::printf("%9d %6s %9.1f %10.1f %10.1f %7.2f %9.1f %9.1f %10.1f\n", lines, fast ? "fast" : "field",
                    fileMb, median(reads) / 1000, median(shows) / 1000, median(ratios), click / 1000,
                    end / 1000, peak / 1024.0);
    }
    return 0;
}
