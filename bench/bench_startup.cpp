// Kalvo's time from start to its window shown, and its peak memory, next to an
// empty Qt Widgets program that shows one window, on the same platform.
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
struct Run {
    double millis;    // from start to end, wall clock
    double cpuMillis; // of the process's own, user and system: what a busy machine does not add to
    long peakKb;
};

double millisOf(const timeval& time) {
    return double(time.tv_sec) * 1e3 + double(time.tv_usec) / 1e3;
}

Run runOnce(const char* program, const char* mode) {
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        freopen("/dev/null", "w", stderr);
        execl(program, program, mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return {double(timer.nsecsElapsed()) / 1e6, millisOf(usage.ru_utime) + millisOf(usage.ru_stime),
            usage.ru_maxrss};
}

template <typename T> T medianOf(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The two programs by turns, so that a load on the machine falls on both alike.
std::pair<Run, Run> medians(const char* program, int runs) {
    std::vector<double> times[2], cpu[2];
    std::vector<long> peaks[2];
    for (int i = 0; i < runs; ++i) {
        for (int which = 0; which < 2; ++which) {
            const Run run = runOnce(program, which == 0 ? "empty" : "kalvo");
            times[which].push_back(run.millis);
            cpu[which].push_back(run.cpuMillis);
            peaks[which].push_back(run.peakKb);
        }
    }
    return {{medianOf(times[0]), medianOf(cpu[0]), medianOf(peaks[0])},
            {medianOf(times[1]), medianOf(cpu[1]), medianOf(peaks[1])}};
}
} // namespace

int main(int argc, char** argv) {
    const char* subject = argc > 1 ? argv[1] : STARTUP_SUBJECT;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir dir;
    setenv("Windir", dir.path().toLocal8Bit().constData(), 1);
    constexpr int runs = 31;
    medians(subject, 3); // warm the caches
    const auto [empty, kalvo] = medians(subject, runs);
    std::printf("platform: %s, %d runs each by turns, medians\n", std::getenv("QT_QPA_PLATFORM"), runs);
    std::printf("               wall        CPU         peak\n");
    std::printf("empty window:  %7.1f ms  %7.1f ms  %7ld KiB\n", empty.millis, empty.cpuMillis, empty.peakKb);
    std::printf("Kalvo window:  %7.1f ms  %7.1f ms  %7ld KiB\n", kalvo.millis, kalvo.cpuMillis, kalvo.peakKb);
    std::printf("ratio:         %7.2f     %7.2f     %7.2f      (goal <= 1.3 for all three; the wall "
                "clock also follows the machine's load)\n",
                kalvo.millis / empty.millis, kalvo.cpuMillis / empty.cpuMillis,
                double(kalvo.peakKb) / double(empty.peakKb));
    return 0;
}
