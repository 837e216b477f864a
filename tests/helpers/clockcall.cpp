// Calls the real clock-setting function once, in a child process that the test
// has started without the right to set the clock. Refuses to call at all while
// that right is present, so that it can never move the machine's clock.
#include "StationError.h"
#include "SystemClock.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        out << "cannot read /proc/self/status\n";
        return 3;
    }
    const QString text = QString::fromLatin1(status.readAll());
    const auto match = QRegularExpression(QStringLiteral("CapEff:\\s*([0-9a-f]+)")).match(text);
    constexpr int capSysTime = 25;
    if (!match.hasMatch() || (match.captured(1).toULongLong(nullptr, 16) >> capSysTime) & 1U) {
        out << "refused: this process may set the clock\n";
        return 4;
    }
    try {
        SystemClock::setLocalTimeNow(QDate(2024, 3, 8), 10, 15, 0, 0);
    } catch (const StationError& error) {
        out << error.text() << '\n';
        return 1;
    }
    out << "set\n";
    return 0;
}
