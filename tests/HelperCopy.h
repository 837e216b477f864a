#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A copy of a program in the folder, without the file rights (capabilities)
// of the original: `scripts/kalvo.sh` gives the build's clock helper the
// right to set the clock, and the kernel refuses to start a program whose
// right it may not grant (a test takes the right out of reach). A copy
// carries no extended attributes, so the test runs the same program
// whatever was done to the build folder. Empty where it could not be made.
inline QString CopyWithoutFileRights(const QString& program, const QTemporaryDir& folder) {
    const QString copy = folder.filePath(QStringLiteral("garderobe-setclock"));
    QFile::remove(copy);
    if (!QFile::copy(program, copy))
        return {};
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return copy;
}
