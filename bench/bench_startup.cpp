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
    double millis;
    long peakKb;
};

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
    return {double(timer.nsecsElapsed()) / 1e6, usage.ru_maxrss};
}

Run median(const char* program, const char* mode, int runs) {
    std::vector<double> times;
    std::vector<long> peaks;
    for (int i = 0; i < runs; ++i) {
        const Run run = runOnce(program, mode);
        times.push_back(run.millis);
        peaks.push_back(run.peakKb);
    }
    std::sort(times.begin(), times.end());
    std::sort(peaks.begin(), peaks.end());
    return {times[times.size() / 2], peaks[peaks.size() / 2]};
}
} // namespace

int main(int argc, char** argv) {
    const char* subject = argc > 1 ? argv[1] : STARTUP_SUBJECT;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir dir;
    setenv("Windir", dir.path().toLocal8Bit().constData(), 1);
    constexpr int runs = 21;
    median(subject, "empty", 3); // warm the caches
    const Run empty = median(subject, "empty", runs);
    const Run kalvo = median(subject, "kalvo", runs);
    std::printf("platform: %s, %d runs each, medians\n", std::getenv("QT_QPA_PLATFORM"), runs);
    std::printf("empty window:  %7.1f ms  %7ld KiB peak\n", empty.millis, empty.peakKb);
    std::printf("Kalvo window:  %7.1f ms  %7ld KiB peak\n", kalvo.millis, kalvo.peakKb);
    std::printf("ratio:         %7.2f      %7.2f      (goal <= 1.3 for both)\n", kalvo.millis / empty.millis,
                double(kalvo.peakKb) / double(empty.peakKb));
    return 0;
}
