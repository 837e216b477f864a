#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The counters of a venue that Ostrim evaluates together. Its own station
// comes first (its ticket.ini and the log beside the program); further
// counters are listed in the section [Stationen] of its ticket.ini, one line
// each, "Name=folder", where the folder holds that counter's ticket.ini and
// data.sys (the store folder of the counter's package, mounted read-only
// from the venue's file server). Ostrim only reads those folders.
struct Station {
    QString name;
    QString iniPath;
    QString logPath;
    bool own = false; // Ostrim's own station, read as the listing reads it

    bool operator==(const Station&) const = default;
};

namespace TStations {

// The name under which the own station stands beside the others.
QString OwnName();

// The own station, then those of [Stationen] in the order of the file. A
// line without a name or a folder, or no "Name=Ordner" at all, is passed
// over and said in `notes`. A relative folder is taken
// relative to the folder of `iniPath`. Each counter is counted once: a name
// given twice keeps its first folder, a folder listed again (or the own
// station's folder) keeps its first name; `notes`, where given, gets a
// sentence for each of them, for the page to say.
QList<Station> Read(const QString& iniPath, const QString& logPath, QStringList* notes = nullptr);

} // namespace TStations
