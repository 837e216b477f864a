#include "Diagnostics.h"

#include <QCoreApplication>
#include <QDateTime>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<Diagnostics::Sink> sink{nullptr};
} // namespace

void Diagnostics::note(const QString& what) {
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    const QString line =
        QStringLiteral("%1 %2: %3")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                 program.isEmpty() ? QStringLiteral("garderobe") : program, what);
    if (const Sink current = sink.load()) {
        current(line);
        return;
    }
    // One write per line: lines of several threads do not mix.
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void Diagnostics::setSinkForTesting(Sink newSink) {
    sink.store(newSink);
}
