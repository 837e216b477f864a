// Sets the clock the way Kalvo's clock dialog does (through the clock helper),
// once, in a child process that the test has started without the right to set
// the clock. Refuses to call at all while that right could still be had, by
// this process or by the helper it starts (the bounding set), so that it can
// never move the machine's clock.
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
    constexpr int capSysTime = 25;
    for (const char* set : {"CapEff", "CapBnd"}) {
        const auto match =
            QRegularExpression(QStringLiteral("%1:\\s*([0-9a-f]+)").arg(QLatin1String(set))).match(text);
        if (!match.hasMatch() || (match.captured(1).toULongLong(nullptr, 16) >> capSysTime) & 1U) {
            out << "refused: the clock could be set from this process\n";
            return 4;
        }
    }
    // The helper given (a copy without file rights), or the one built.
    SystemClock::setHelperPathForTesting(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                                  : QStringLiteral(SETCLOCK_PATH));
    try {
        SystemClock::setLocalTimeNow(QDate(2024, 3, 8), 10, 15, 0, 0);
    } catch (const StationError& error) {
        out << error.text() << '\n';
        return 1;
    }
    out << "set\n";
    return 0;
}
