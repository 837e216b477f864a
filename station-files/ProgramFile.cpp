#include "ProgramFile.h"

#include <QCoreApplication>

namespace {
QString& overridden() {
    static QString path;
    return path;
}
} // namespace

QString ProgramFile::path() {
    return overridden().isEmpty() ? QCoreApplication::applicationFilePath() : overridden();
}

void ProgramFile::setPathForTesting(const QString& path) {
    overridden() = path;
}
