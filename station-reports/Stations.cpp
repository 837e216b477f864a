#include "Stations.h"

#include "TicketStore.h"

#include <QDir>
#include <QFileInfo>

QString TStations::OwnName() {
    return QStringLiteral("Diese Station");
}

QList<Station> TStations::Read(const QString& iniPath, const QString& logPath, QStringList* notes) {
    QList<Station> stations{{OwnName(), iniPath, logPath, true}};
    // Folders compared as written, made absolute and clean: nothing here
    // asks the file system, which for a network folder may hang.
    const QDir base(QFileInfo(iniPath).absolutePath());
    QStringList folders{QDir::cleanPath(base.absolutePath())};
    const auto say = [notes](const QString& note) {
        if (notes && !notes->contains(note))
            notes->append(note);
    };
    const TTicketStore store(iniPath);
    for (const auto& [key, value] : store.ReadEntries("Stationen")) {
        const QString name = QString::fromLocal8Bit(key).trimmed();
        const QString written = QString::fromLocal8Bit(value).trimmed();
        if (written.isEmpty()) {
            say(QStringLiteral("„%1“ unter [Stationen] nennt keinen Ordner und wird nicht gezählt.")
                    .arg(name));
            continue;
        }
        // Names as the file's keys are: without regard to case.
        const auto sameName =
            std::find_if(stations.cbegin(), stations.cend(), [&name](const Station& station) {
                return !station.own && station.name.compare(name, Qt::CaseInsensitive) == 0;
            });
        if (sameName != stations.cend()) {
            say(QStringLiteral("Der Name „%1“ steht mehrmals unter [Stationen]; gezählt wird nur der erste "
                               "Eintrag (%2).")
                    .arg(name, QFileInfo(sameName->iniPath).path()));
            continue;
        }
        const QString folder = QDir::cleanPath(base.absoluteFilePath(written));
        const qsizetype sameFolder = folders.indexOf(folder);
        if (sameFolder == 0) {
            say(QStringLiteral("„%1“ ist der Ordner dieser Station (%2) und wird nur einmal gezählt.")
                    .arg(name, folder));
            continue;
        }
        if (sameFolder > 0) {
            say(QStringLiteral("„%1“ nennt denselben Ordner wie „%2“ (%3); er wird nur einmal gezählt.")
                    .arg(name, stations[sameFolder].name, folder));
            continue;
        }
        folders.append(folder);
        const QDir dir(folder);
        stations.append({name, dir.filePath(QStringLiteral("ticket.ini")),
                         dir.filePath(QStringLiteral("data.sys")), false});
    }
    // Lines no read takes: no counter, and the page says why.
    for (const QByteArray& line : store.ReadOtherLines("Stationen")) {
        const QString text = QString::fromLocal8Bit(line);
        say(text.startsWith(QLatin1Char('='))
                ? QStringLiteral(
                      "Die Zeile „%1“ unter [Stationen] hat keinen Namen vor dem „=“ und wird nicht "
                      "gezählt.")
                      .arg(text)
                : QStringLiteral(
                      "Die Zeile „%1“ unter [Stationen] ist kein Eintrag „Name=Ordner“ und wird nicht "
                      "gezählt.")
                      .arg(text));
    }
    // A key given again keeps its first line, as every read of the file does.
    for (const QByteArray& key : store.ReadRepeatedKeys("Stationen")) {
        const QString name = QString::fromLocal8Bit(key).trimmed();
        const auto first = std::find_if(stations.cbegin(), stations.cend(), [&name](const Station& station) {
            return !station.own && station.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (first != stations.cend())
            say(QStringLiteral("Der Name „%1“ steht mehrmals unter [Stationen]; gezählt wird nur der erste "
                               "Eintrag (%2).")
                    .arg(name, QFileInfo(first->iniPath).path()));
    }
    return stations;
}
