#pragma once

#include <QString>

// The path of the running program file; tests put it into a temporary folder
// so that the issue log beside it lands there.
namespace ProgramFile {
QString path();
void setPathForTesting(const QString& path);
} // namespace ProgramFile
