#include "Stations.h"

#include "TicketStore.h"

#include <QDir>

QString TStations::OwnName() {
    return QStringLiteral("Diese Station");
}

QList<Station> TStations::Read(const QString& iniPath, const QString& logPath) {
    QList<Station> stations{{OwnName(), iniPath, logPath, true}};
    for (const auto& [key, value] : TTicketStore(iniPath).ReadEntries("Stationen")) {
        const QString name = QString::fromLocal8Bit(key).trimmed();
        const QString folder = QString::fromLocal8Bit(value).trimmed();
        if (name.isEmpty() || folder.isEmpty())
            continue;
        if (std::any_of(stations.cbegin(), stations.cend(),
                        [&name](const Station& station) { return station.name == name; }))
            continue;
        const QDir dir(folder);
        stations.append({name, dir.filePath(QStringLiteral("ticket.ini")),
                         dir.filePath(QStringLiteral("data.sys")), false});
    }
    return stations;
}
