#pragma once

#include <QString>

// Where the two shared files lie.
namespace TStationPaths {
// ticket.ini in the folder named by the environment variable Windir (name
// matched without regard to case). Without it, the user's data folder
// "garderobe", so that Kalvo and Ostrim still meet in one file.
QString IniPath();

// The folder of the counter store used when Windir is not set.
QString DefaultIniFolder();

// Creates that folder when the store lies in it; it comes into being at the
// first write. Any other folder is the user's to make.
void EnsureDefaultFolder(const QString& iniPath);

// The folder of the given program file followed by "data.sys".
QString LogPath(const QString& programFile);
} // namespace TStationPaths
