// What the operator waits for: from the click on "Nächste Nr" to the new
// number painted in the window, on a 20-year ticket.ini, next to the floor of
// an issue (one durable replacement of the same file and one flushed append),
// each pair timed back to back. The printout, which follows the painting, is
// left out (bench_print measures it).
#include "BenchSupport.h"
#include "DurableFile.h"
#include "Main.h"
#include "MemoryTuning.h"
#include "ProgramFile.h"
#include "TicketPrinter.h"
#include "UiFonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {
class NoPrinter : public TicketPrinter {
public:
    void PrintTicket(qint32, qint32, Done done) override { done(PrintOutcome{}); }
};

// Notes the moment lnr is painted with the number it waits for.
class PaintClock : public QObject {
public:
    QString wanted;
    qint64 paintedAt = -1;
    QElapsedTimer* timer = nullptr;
    QLabel* label = nullptr;
    std::function<void()> painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && paintedAt < 0 && label->text() == wanted) {
            paintedAt = timer->nsecsElapsed();
            if (painted)
                painted();
        }
        return false;
    }
};
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KeepFreedMemoryForReuse(); // as Kalvo's start does
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    InstallFontSubstitutes();
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/bench-XXXXXX"));
    qputenv("Windir", QFile::encodeName(dir.path()));
    ProgramFile::setPathForTesting(dir.filePath(QStringLiteral("kalvo")));
    const QString iniPath = dir.filePath(QStringLiteral("ticket.ini"));
    const QByteArray content = generatedTicketIni(QDate::currentDate().addDays(-1), 7300);
    writeFile(iniPath, content);
    // And 20 years of its log: an issue must not read more of it as it grows.
    const QByteArray log = generatedIssueLog(QDate::currentDate().addDays(-1), 7300);
    writeFile(dir.filePath(QStringLiteral("data.sys")), log);

    NoPrinter printer;
    QElapsedTimer loading;
    loading.start();
    TFmain window;
    // The load runs on a worker; the window is made at once.
    const double madeMillis = double(loading.nsecsElapsed()) / 1e6;
    if (window.loading()) {
        QEventLoop loop;
        QObject::connect(&window, &TFmain::loadEnded, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double loadMillis = double(loading.nsecsElapsed()) / 1e6;
    window.setAusdruck(&printer);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    PaintClock clock;
    QElapsedTimer timer;
    clock.timer = &timer;
    clock.label = window.lnr;
    window.lnr->installEventFilter(&clock);

    const QString barePath = dir.filePath(QStringLiteral("bare.ini"));
    const QByteArray bareLog = QFile::encodeName(dir.filePath(QStringLiteral("bare.sys")));
    const auto floor = [&] {
        DurableFile::replace(barePath, content);
        const int fd = ::open(bareLog.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        const char line[] = "08.03.2024 14:05:09 57\r\n";
        if (::write(fd, line, sizeof line - 1) < 0)
            std::perror("write");
        ::fdatasync(fd);
        ::close(fd);
    };
    const auto clickToNumber = [&] {
        clock.wanted = QString::number(window.currentNr() + 1);
        clock.paintedAt = -1;
        timer.start();
        // The number is written on a worker and painted once it is back: the
        // event loop runs until then, as the program's does.
        QEventLoop loop;
        clock.painted = [&loop] { loop.quit(); };
        QTest::mouseClick(window.BTprint, Qt::LeftButton);
        if (clock.paintedAt < 0)
            loop.exec();
        clock.painted = nullptr;
        // The issue ends (the buttons back) before the next one starts.
        QTest::qWaitFor([&] { return window.BTprint->isEnabled(); }, 60000);
        return clock.paintedAt / 1000.0;
    };

    constexpr int runs = 60;
    std::vector<double> ratios;
    std::vector<double> clicks;
    std::vector<double> floors;
    for (int i = 0; i < runs; ++i) {
        const double floorMicros = microsOf(floor);
        const double clickMicros = clickToNumber();
        if (clickMicros < 0) {
            std::printf("the number was not painted\n");
            return 1;
        }
        floors.push_back(floorMicros);
        clicks.push_back(clickMicros);
        ratios.push_back(clickMicros / floorMicros);
    }
    std::printf("ticket.ini: 7300 day sections, %lld bytes; data.sys: %lld lines, %lld bytes; %d issues\n",
                static_cast<long long>(content.size()), static_cast<long long>(log.count('\n')),
                static_cast<long long>(log.size()), runs);
    std::printf("the window made (its load begun):              %9.1f ms\n", madeMillis);
    std::printf("the window's first load (store, log's end):    %9.1f ms\n", loadMillis);
    std::printf("click to number painted, median:               %9.1f us\n", median(clicks));
    std::printf("floor (1 durable replace + 1 flushed append):  %9.1f us\n", median(floors));
    std::printf("ratio, median of pairs:                        %9.2f (goal <= 2)\n", median(ratios));
    return 0;
}
