#include "StationPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {
// The value of Windir, its name compared without regard to case as Windows
// does; empty when it is not set.
QByteArray windirValue() {
    for (char** entry = environ; entry && *entry; ++entry) {
        const QByteArrayView text(*entry);
        const qsizetype equals = text.indexOf('=');
        if (equals < 0)
            continue;
        if (text.first(equals).compare("windir", Qt::CaseInsensitive) == 0)
            return text.sliced(equals + 1).toByteArray();
    }
    return {};
}
} // namespace

QString TStationPaths::DefaultIniFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/garderobe");
}

void TStationPaths::EnsureDefaultFolder(const QString& iniPath) {
    const QString folder = QFileInfo(iniPath).absolutePath();
    if (folder == QDir(DefaultIniFolder()).absolutePath())
        QDir().mkpath(folder);
}

QString TStationPaths::IniPath() {
    const QByteArray windir = windirValue();
    if (windir.isEmpty())
        return DefaultIniFolder() + QStringLiteral("/ticket.ini");
    return QString::fromLocal8Bit(windir) + QStringLiteral("/ticket.ini");
}

QString TStationPaths::LogPath(const QString& programFile) {
    const qsizetype slash = programFile.lastIndexOf(QLatin1Char('/'));
    return programFile.left(slash + 1) + QStringLiteral("data.sys");
}
